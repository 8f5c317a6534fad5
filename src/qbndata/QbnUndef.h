// Clears the macros of an expansion of QbnFields.def or QbnPackages.def, so
// the next expansion can define them afresh. No include guard on purpose.
#undef QBN_RECORD
#undef QBN_END
#undef QBN_CHAR
#undef QBN_TEXT
#undef QBN_SHORT
#undef QBN_INT
#undef QBN_INT64
#undef QBN_FLOAT
#undef QBN_DOUBLE
#undef QBN_SEQNO
#undef QBN_PACKAGE
#undef QBN_USE
#undef QBN_PACKAGE_END
