// Member macros that expand to nothing, for expansions of QbnFields.def that
// need only the records. No include guard on purpose.
#define QBN_CHAR(m)
#define QBN_TEXT(m, n)
#define QBN_SHORT(m)
#define QBN_INT(m)
#define QBN_INT64(m)
#define QBN_FLOAT(m)
#define QBN_DOUBLE(m)
#define QBN_SEQNO(m)
