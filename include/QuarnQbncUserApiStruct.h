// Public records of the QBNC API: the records that the application passes to
// the API and receives from it, each with exactly the layout of the library's
// own record of the same name. Members are fixed-length character arrays
// (a text that fills its array has no terminating zero) and numbers. A long
// long member holds a scaled integer price, or for DepositSeqNo and
// MortgageSeqNo a sequence number.
//
// Generated from src/qbndata/QbnFields.def by tools/PublicHeaders.cpp; do not
// edit by hand. After a change of the data, rewrite it with
//   cmake --build build --target qbnc_public_headers &&
//   build/qbnc_public_headers --write include/QuarnQbncUserApiStruct.h
#ifndef QUARN_QBNC_USER_API_STRUCT_H
#define QUARN_QBNC_USER_API_STRUCT_H

namespace ZVKGlobal {

// field id 0x1002
struct CQuarnQbncReqUserLoginField {
  // Nine bytes hold a text of up to eight characters with its terminating zero, or exactly nine
  // with none, so read it with a bound such as strnlen(TradingDay, 9) rather than plain strlen.
  char TradingDay[9];
  char BrokerID[11];
  char UserID[16];
  // Password and OneTimePassword are both 41 bytes, the same capacity as OldPassword and
  // NewPassword in the password-update records, so a text that fits one of them fits the others
  // unchanged.
  char Password[41];
  // UserProductInfo, InterfaceProductInfo and ProtocolInfo are 11 bytes each;
  // CQuarnQbncUserSessionField repeats all three with the same sizes and in the same order.
  char UserProductInfo[11];
  char InterfaceProductInfo[11];
  char ProtocolInfo[11];
  // MacAddress is 21 bytes here and in the session and user-IP records, so a value can be copied
  // between them with memcpy of 21 bytes and nothing is cut.
  char MacAddress[21];
  char OneTimePassword[41];
  // Sixteen bytes, like IPAddress in the session, user-IP, forbidden-user and app-user records and
  // like IpRange in the trader records.
  char ClientIPAddress[16];
  // Remark is 36 bytes, matching Remark in CQuarnQbncUserSessionField.
  char Remark[36];
  // A single char rather than an array, so it holds one code and has no terminator; it is the last
  // member here, but in the login response Lang sits between INETime and CMETime.
  char Lang;
};

// field id 0x1003
struct CQuarnQbncRspUserLoginField {
  char TradingDay[9];
  char LoginTime[9];
  char BrokerID[11];
  char UserID[16];
  char SystemName[41];
  // FrontID and SessionID are plain ints; the same pair of names and types recurs in the order,
  // action, quote, session and LogoutAll records, so values from this response can be compared
  // with them directly.
  int FrontID;
  int SessionID;
  // Thirteen bytes, the same capacity as OrderRef in the input-order and order records.
  char MaxOrderRef[13];
  // QVLXTime through INETime are five nine-byte texts in a row; CMETime is the sixth of this kind
  // but follows Lang, so the six do not form one contiguous run and must each be read by name.
  char QVLXTime[9];
  char DCETime[9];
  char CZCETime[9];
  char FFEXTime[9];
  char INETime[9];
  char Lang;
  char CMETime[9];
};

// field id 0x1004
struct CQuarnQbncUserLogoutField {
  // Same members, types and order as CQuarnQbncForceUserLogoutField, yet a distinct type; each
  // must keep the layout of the library's record of its own name, so a change to one does not
  // carry over to the other.
  char BrokerID[11];
  char UserID[16];
};

// field id 0x1005
struct CQuarnQbncForceUserLogoutField {
  char BrokerID[11];
  char UserID[16];
};

// field id 0x1010
struct CQuarnQbncReqAuthenticateField {
  // AuthCode is 17 bytes, the same as AuthCode and PreAuthCode in
  // CQuarnQbncAuthenticationCodeField.
  char BrokerID[11];
  char UserID[16];
  char UserProductInfo[11];
  char AuthCode[17];
};

// field id 0x1011
struct CQuarnQbncRspAuthenticateField {
  // Repeats the first three members of the authenticate request with the same sizes and order, and
  // has no AuthCode.
  char BrokerID[11];
  char UserID[16];
  char UserProductInfo[11];
};

// field id 0x0000
struct CQuarnQbncRspInfoField {
  // ErrorID followed by an 81-byte ErrorMsg also appears in many other records, among them
  // RspTransfer, ErrOrder, ErrExecOrder and NotifyQueryAccount, so the pair can be read the same
  // way wherever it occurs.
  int ErrorID;
  // An 81-character message fills all 81 bytes with no terminator, so print it with a bound, for
  // example printf("%.*s", 81, ErrorMsg), which stops at the first zero or after 81 bytes.
  char ErrorMsg[81];
};

// field id 0x0001
struct CQuarnQbncExchangeField {
  // ExchangeID is nine bytes here and in each record that has it, and SubExchangeID has the same
  // size, so one exchange text fits any of them.
  char ExchangeID[9];
  char ExchangeName[61];
  // A single char holding one code, not a text.
  char ExchangeProperty;
};

// field id 0x0002
struct CQuarnQbncProductField {
  // ProductID is 31 bytes, the same capacity as ExchangeProductID below, ProductGroupID and
  // InstrumentID elsewhere, while ProductName is only 21.
  char ProductID[31];
  char ProductName[21];
  char ExchangeID[9];
  char ProductClass;
  // VolumeMultiple is an int while UnderlyingMultiple further down is a double, so code that moves
  // one into the other converts between integer and floating point.
  int VolumeMultiple;
  // PriceTick is a double here; the scaled long long prices of CQuarnQbncCmplDepthMarketDataField
  // are a separate form, and this record has no long long members.
  double PriceTick;
  // Four int volume bounds in the order maximum market, minimum market, maximum limit, minimum
  // limit; CQuarnQbncInstrumentField repeats the same four in the same order.
  int MaxMarketOrderVolume;
  int MinMarketOrderVolume;
  int MaxLimitOrderVolume;
  int MinLimitOrderVolume;
  // PositionMode, PositionDateMode and CloseDealType are single chars, each holding one code.
  char PositionMode;
  char PositionDateMode;
  char CloseDealType;
  // Four bytes, like every CurrencyID member and the From, To, Quote, Source and Target currency
  // members: up to three characters with a terminator, or four with none.
  char TradeCurrencyID[4];
  // On platforms that align double to eight bytes, the chars from PositionMode to this member
  // leave padding before the next double, so the byte layout cannot be reproduced by summing
  // member sizes.
  char MortgageFundUseRange;
  char ExchangeProductID[31];
  double UnderlyingMultiple;
  char SubExchangeID[9];
  // The last member, a double; sizeof of the record includes any trailing padding the platform
  // adds after it.
  double ExchangeCurrencyUnit;
};

// field id 0x0003
struct CQuarnQbncInstrumentField {
  // InstrumentID and ExchangeInstID are 31 bytes each while InstrumentName is 21, so a name of
  // exactly 21 characters fills InstrumentName with no terminator and a longer one cannot be
  // stored whole.
  char InstrumentID[31];
  char ExchangeID[9];
  char InstrumentName[21];
  char ExchangeInstID[31];
  char ProductID[31];
  char ProductClass;
  // DeliveryYear and DeliveryMonth are ints, unlike the nine-byte date texts from CreateDate to
  // EndDelivDate.
  int DeliveryYear;
  int DeliveryMonth;
  int MaxMarketOrderVolume;
  int MinMarketOrderVolume;
  int MaxLimitOrderVolume;
  int MinLimitOrderVolume;
  int VolumeMultiple;
  double PriceTick;
  // Five nine-byte date texts in a row, each bounded by its own array size when read.
  char CreateDate[9];
  char OpenDate[9];
  char ExpireDate[9];
  char StartDelivDate[9];
  char EndDelivDate[9];
  // InstLifePhase is a single char code placed between the date texts and IsTrading.
  char InstLifePhase;
  // An int, not a one-byte flag; every member whose name begins with Is in these records is an
  // int.
  int IsTrading;
  char PositionMode;
  char PositionDateMode;
  // LongMarginRatio and ShortMarginRatio are doubles; the per-investor margin records split ratios
  // further into ByMoney and ByVolume members.
  double LongMarginRatio;
  double ShortMarginRatio;
  char MaxMarginSideAlgorithm;
  char UnderlyingInstrID[31];
  // StrikePrice is a double, and OptionsType after it a single char.
  double StrikePrice;
  char OptionsType;
  double UnderlyingMultiple;
  char CombinationType;
  char SubExchangeID[9];
  // DisplayFactor, SwitchFactor, BookDepth and ImpliedDepth reappear with the same types at the
  // end of CQuarnQbncCmplDepthMarketDataField; MainFraction and SubFraction appear only in this
  // record.
  double DisplayFactor;
  int MainFraction;
  int SubFraction;
  double SwitchFactor;
  int BookDepth;
  int ImpliedDepth;
};

// field id 0x0004
struct CQuarnQbncBrokerField {
  // BrokerID is 11 bytes in every record that has a member of that name; BrokerIDByBank in the
  // bank records is a different, 33-byte member.
  char BrokerID[11];
  char BrokerAbbr[9];
  char BrokerName[81];
  // An int, like the other IsActive members.
  int IsActive;
};

// field id 0x0005
struct CQuarnQbncTraderField {
  char ExchangeID[9];
  char TraderID[21];
  char ParticipantID[11];
  char Password[41];
  // SubjectID is a short; short is also the type of RunID and SequenceSeries, the narrowest
  // integers in these records, and a value above the range of short cannot be stored.
  short SubjectID;
  // IpRange is 16 bytes, the same as IPAddress elsewhere.
  char IpRange[16];
  char BrokerID[11];
};

// field id 0x0006
struct CQuarnQbncInvestorField {
  // InvestorID is 13 bytes, as are InvestorGroupID, CommModelID and MarginModelID here and
  // AccountID elsewhere.
  char InvestorID[13];
  char BrokerID[11];
  char InvestorGroupID[13];
  // Eighty-one bytes, the same as UserName, BrokerName and InvestUnitName.
  char InvestorName[81];
  // IdentifiedCardType is one char and IdentifiedCardNo 51 bytes; the link-man and bank records
  // use the same two sizes.
  char IdentifiedCardType;
  char IdentifiedCardNo[51];
  int IsActive;
  char Telephone[41];
  // Address is 101 bytes, matching Address in the link-man and account records.
  char Address[101];
  char OpenDate[9];
  char Mobile[41];
  // CommModelID and MarginModelID have the sizes of the members of those names in
  // CQuarnQbncCommRateModelField and CQuarnQbncMarginModelField.
  char CommModelID[13];
  char MarginModelID[13];
};

// field id 0x0007
struct CQuarnQbncTradingCodeField {
  // Of these members, InvestorID, BrokerID, ExchangeID, ClientID, ClientIDMode and InvestUnitID
  // appear with the same sizes in CQuarnQbncQryTradingCodeField.
  char InvestorID[13];
  char BrokerID[11];
  char ExchangeID[9];
  char ClientID[11];
  int IsActive;
  // A single char code; ClientID before it is an 11-byte text.
  char ClientIDMode;
  // InvestUnitID is 17 bytes in every record that has it, one more than UserID.
  char InvestUnitID[17];
};

// field id 0x0008
struct CQuarnQbncPartBrokerField {
  char BrokerID[11];
  char ExchangeID[9];
  char ParticipantID[11];
  int IsActive;
  // ParticipantType is a single char, as in both trader-offer records, where it is the last
  // member.
  char ParticipantType;
};

// field id 0x0009
struct CQuarnQbncSuperUserField {
  // UserID is 16 bytes in every record with a member of that name.
  char UserID[16];
  char UserName[81];
  char Password[41];
  int IsActive;
};

// field id 0x000a
struct CQuarnQbncSuperUserFunctionField {
  char UserID[16];
  // A single char, so each record carries exactly one function code for its user.
  char FunctionCode;
};

// field id 0x000b
struct CQuarnQbncInvestorGroupField {
  char BrokerID[11];
  char InvestorGroupID[13];
  // InvestorGroupName is 41 bytes, while InvestorGroupID is 13.
  char InvestorGroupName[41];
};

// field id 0x000c
struct CQuarnQbncTradingAccountField {
  // Money values in this record are doubles; SettlementID is its only int, and the rest are texts.
  char BrokerID[11];
  char AccountID[13];
  double PreMortgage;
  double PreCredit;
  double PreDeposit;
  double PreBalance;
  double PreMargin;
  // InterestBase and Interest are doubles like the balances around them.
  double InterestBase;
  double Interest;
  double Deposit;
  double Withdraw;
  double FrozenMargin;
  double FrozenCash;
  double FrozenCommission;
  double CurrMargin;
  double CashIn;
  double Commission;
  double CloseProfit;
  double PositionProfit;
  double Balance;
  double Available;
  double WithdrawQuota;
  double Reserve;
  // TradingDay sits in the middle of the doubles, after Reserve, not at the start as in many other
  // records.
  char TradingDay[9];
  // SettlementID is an int here and in every record that carries it.
  int SettlementID;
  double Credit;
  double Mortgage;
  double ExchangeMargin;
  double DeliveryMargin;
  double ExchangeDeliveryMargin;
  double ReserveBalance;
  // On platforms that align double to eight bytes, padding follows this four-byte text before
  // PreFundMortgageIn; the layout must still equal the library's, so members cannot be reordered
  // to close the gap.
  char CurrencyID[4];
  double PreFundMortgageIn;
  double PreFundMortgageOut;
  double FundMortgageIn;
  double FundMortgageOut;
  double FundMortgageAvailable;
  double MortgageableFund;
  // Eight SpecProduct members follow, all doubles, in a fixed order that must be kept.
  double SpecProductMargin;
  double SpecProductFrozenMargin;
  double SpecProductCommission;
  double SpecProductFrozenCommission;
  double SpecProductPositionProfit;
  double SpecProductCloseProfit;
  double SpecProductPositionProfitByAlg;
  double SpecProductExchangeMargin;
  // CurrencyName is a 31-byte text, unlike the four-byte CurrencyID.
  char CurrencyName[31];
  double MaintenMargin;
  // Spelled ExchangeMaintenMargin here, while the position records use ExchMaintenMargin; names
  // must be used as each record spells them.
  double ExchangeMaintenMargin;
};

// field id 0x000d
struct CQuarnQbncInvestorPositionField {
  // Unlike most records, InstrumentID comes before BrokerID and InvestorID here, and ExchangeID
  // sits near the end.
  char InstrumentID[31];
  char BrokerID[11];
  char InvestorID[13];
  // PosiDirection, HedgeFlag and PositionDate are three single chars in a row.
  char PosiDirection;
  char HedgeFlag;
  char PositionDate;
  // Position counts and frozen counts are ints, while the matching amounts are doubles.
  int YdPosition;
  int Position;
  int LongFrozen;
  int ShortFrozen;
  // LongFrozenAmount and ShortFrozenAmount are doubles paired with the int LongFrozen and
  // ShortFrozen above.
  double LongFrozenAmount;
  double ShortFrozenAmount;
  int OpenVolume;
  int CloseVolume;
  double OpenAmount;
  double CloseAmount;
  double PositionCost;
  double PreMargin;
  double UseMargin;
  double FrozenMargin;
  double FrozenCash;
  double FrozenCommission;
  double CashIn;
  double Commission;
  double CloseProfit;
  double PositionProfit;
  double PreSettlementPrice;
  double SettlementPrice;
  char TradingDay[9];
  int SettlementID;
  double OpenCost;
  double ExchangeMargin;
  // CombPosition, CombLongFrozen and CombShortFrozen are ints placed after ExchangeMargin.
  int CombPosition;
  int CombLongFrozen;
  int CombShortFrozen;
  double CloseProfitByDate;
  double CloseProfitByTrade;
  // TodayPosition is a separate int, not part of the YdPosition and Position pair at the top.
  int TodayPosition;
  double MarginRateByMoney;
  double MarginRateByVolume;
  // StrikeFrozen and AbandonFrozen are ints, with the double StrikeFrozenAmount between them.
  int StrikeFrozen;
  double StrikeFrozenAmount;
  int AbandonFrozen;
  char ExchangeID[9];
  char InvestUnitID[17];
  char ClientID[11];
  // MaintenMargin and ExchMaintenMargin end the record.
  double MaintenMargin;
  double ExchMaintenMargin;
};

// field id 0x000e
struct CQuarnQbncInstrumentMarginRateField {
  char InstrumentID[31];
  // InvestorRange is a single char code that comes right after InstrumentID.
  char InvestorRange;
  char BrokerID[11];
  char InvestorID[13];
  char HedgeFlag;
  // Four ratios in the order long by money, long by volume, short by money, short by volume, all
  // doubles.
  double LongMarginRatioByMoney;
  double LongMarginRatioByVolume;
  double ShortMarginRatioByMoney;
  double ShortMarginRatioByVolume;
  // IsRelative is an int flag between the ratios and ExchangeID.
  int IsRelative;
  char ExchangeID[9];
  char InvestUnitID[17];
  // The four members prefixed L and S keep the same order as the ratios above and recur
  // identically in CQuarnQbncExchangeMarginRateField.
  double LMaintenMarginRatioByMoney;
  double LMaintenMarginRatioByVolume;
  double SMaintenMarginRatioByMoney;
  double SMaintenMarginRatioByVolume;
};

// field id 0x000f
struct CQuarnQbncInstrumentCommissionRateField {
  char InstrumentID[31];
  char InvestorRange;
  char BrokerID[11];
  char InvestorID[13];
  // Six doubles in three pairs, open, close and close today, each ByMoney then ByVolume;
  // CQuarnQbncOptionInstrCommRateField adds a Strike pair after them.
  double OpenRatioByMoney;
  double OpenRatioByVolume;
  double CloseRatioByMoney;
  double CloseRatioByVolume;
  double CloseTodayRatioByMoney;
  double CloseTodayRatioByVolume;
  // HedgeFlag follows the ratios here, whereas the option commission record puts it last, after
  // InvestUnitID.
  char HedgeFlag;
  char ExchangeID[9];
  char InvestUnitID[17];
};

// field id 0x0012
struct CQuarnQbncDepthMarketDataField {
  // Prices in this record are doubles; CQuarnQbncCmplDepthMarketDataField carries the same prices
  // as long long.
  char TradingDay[9];
  char InstrumentID[31];
  char ExchangeID[9];
  char ExchangeInstID[31];
  double LastPrice;
  double PreSettlementPrice;
  double PreClosePrice;
  // PreOpenInterest and OpenInterest are doubles, not ints, while Volume is an int.
  double PreOpenInterest;
  double OpenPrice;
  double HighestPrice;
  double LowestPrice;
  // Volume is an int and Turnover a double.
  int Volume;
  double Turnover;
  double OpenInterest;
  double ClosePrice;
  double SettlementPrice;
  double UpperLimitPrice;
  double LowerLimitPrice;
  double PreDelta;
  double CurrDelta;
  // UpdateTime is text and UpdateMillisec a separate int, so a time with milliseconds needs both
  // members.
  char UpdateTime[9];
  int UpdateMillisec;
  // Five levels follow, each a double price and int volume for the bid, then the same for the ask.
  double BidPrice1;
  int BidVolume1;
  double AskPrice1;
  int AskVolume1;
  double BidPrice2;
  int BidVolume2;
  double AskPrice2;
  int AskVolume2;
  double BidPrice3;
  int BidVolume3;
  double AskPrice3;
  int AskVolume3;
  double BidPrice4;
  int BidVolume4;
  double AskPrice4;
  int AskVolume4;
  double BidPrice5;
  int BidVolume5;
  double AskPrice5;
  int AskVolume5;
  // AveragePrice and ActionDay interrupt the levels between 5 and 6, so the ten levels are not one
  // contiguous run and cannot be walked as an array.
  double AveragePrice;
  char ActionDay[9];
  // Levels 6 to 10 repeat the pattern of levels 1 to 5.
  double BidPrice6;
  int BidVolume6;
  double AskPrice6;
  int AskVolume6;
  double BidPrice7;
  int BidVolume7;
  double AskPrice7;
  int AskVolume7;
  double BidPrice8;
  int BidVolume8;
  double AskPrice8;
  int AskVolume8;
  double BidPrice9;
  int BidVolume9;
  double AskPrice9;
  int AskVolume9;
  double BidPrice10;
  int BidVolume10;
  double AskPrice10;
  int AskVolume10;
  // MDSequenceNum and RptSeq are ints and end this record; the scaled record ends with the same
  // two.
  int MDSequenceNum;
  int RptSeq;
};

// field id 0x0013
struct CQuarnQbncInstrumentTradingRightField {
  char InstrumentID[31];
  char InvestorRange;
  char BrokerID[11];
  char InvestorID[13];
  // TradingRight is a single char; CQuarnQbncOptionInstrTradingRightField adds a Direction char
  // before it.
  char TradingRight;
  char ExchangeID[9];
  char InvestUnitID[17];
};

// field id 0x0014
struct CQuarnQbncBrokerUserField {
  char BrokerID[11];
  char UserID[16];
  char UserName[81];
  // UserType is a single char, and IsActive and IsUsingOTP are ints.
  char UserType;
  int IsActive;
  int IsUsingOTP;
};

// field id 0x0015
struct CQuarnQbncBrokerUserPasswordField {
  char BrokerID[11];
  char UserID[16];
  char Password[41];
  // LastChangeDate is a nine-byte text.
  char LastChangeDate[9];
};

// field id 0x0016
struct CQuarnQbncBrokerUserFunctionField {
  char BrokerID[11];
  char UserID[16];
  // A single char, so each record holds one function code for the user.
  char BrokerFunctionCode;
};

// field id 0x0017
struct CQuarnQbncInvestUnitField {
  // The IDs here have the same sizes as the members of the same names in the investor and
  // trading-account records.
  char BrokerID[11];
  char InvestorID[13];
  char InvestUnitID[17];
  char InvestUnitName[81];
  char InvestorGroupID[13];
  char CommModelID[13];
  char MarginModelID[13];
  char AccountID[13];
  char CurrencyID[4];
};

// field id 0x0018
struct CQuarnQbncTraderOfferField {
  // Same members, types and order as CQuarnQbncMDTraderOfferField, yet a separate type bound to
  // its own library record.
  char ExchangeID[9];
  char TraderID[21];
  char ParticipantID[11];
  char Password[41];
  char AppName[41];
  // RunID is a short, as in CQuarnQbncAppUserField.
  short RunID;
  char OrderLocalID[13];
  char IpRange[16];
  char TraderConnectStatus;
  int FrontID;
  int SessionID;
  // Four date and time pairs follow, ConnectRequest, LastReport, Connect and Start, each date
  // immediately before its time and each nine bytes.
  char ConnectRequestDate[9];
  char ConnectRequestTime[9];
  char LastReportDate[9];
  char LastReportTime[9];
  char ConnectDate[9];
  char ConnectTime[9];
  char StartDate[9];
  char StartTime[9];
  char TradingDay[9];
  char BrokerID[11];
  char ParticipantType;
};

// field id 0x001b
struct CQuarnQbncInvestorSettlementInfoField {
  char TradingDay[9];
  int SettlementID;
  char BrokerID[11];
  char InvestorID[13];
  // SequenceNo is an int placed before Content.
  int SequenceNo;
  // Content is 501 bytes, the same size as Content in CQuarnQbncNoticeField and FieldContent in
  // the trading-notice records.
  char Content[501];
  char InvestUnitID[17];
};

// field id 0x0021
struct CQuarnQbncExchangeMarginRateField {
  // Unlike the per-investor margin record, this one has no InvestorRange, InvestorID, IsRelative
  // or InvestUnitID.
  char BrokerID[11];
  char InstrumentID[31];
  char HedgeFlag;
  double LongMarginRatioByMoney;
  double LongMarginRatioByVolume;
  double ShortMarginRatioByMoney;
  double ShortMarginRatioByVolume;
  char ExchangeID[9];
  double LMaintenMarginRatioByMoney;
  double LMaintenMarginRatioByVolume;
  double SMaintenMarginRatioByMoney;
  double SMaintenMarginRatioByVolume;
};

// field id 0x0023
struct CQuarnQbncExchangeRateField {
  char BrokerID[11];
  char FromCurrencyID[4];
  // FromCurrencyUnit and ExchangeRate are doubles, with a four-byte currency code between them.
  double FromCurrencyUnit;
  char ToCurrencyID[4];
  double ExchangeRate;
  char ExchangeID[9];
};

// field id 0x0302
struct CQuarnQbncLogoutAllField {
  // FrontID and SessionID come first, ahead of SystemName, which is 41 bytes as in the login
  // response.
  int FrontID;
  int SessionID;
  char SystemName[41];
};

// field id 0x0304
struct CQuarnQbncUserPasswordUpdateField {
  char BrokerID[11];
  char UserID[16];
  // OldPassword and NewPassword are 41 bytes each.
  char OldPassword[41];
  char NewPassword[41];
};

// field id 0x0400
struct CQuarnQbncInputOrderField {
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  // OrderRef is a 13-byte text, while OrderActionRef in the action records is an int, so the two
  // are never the same type.
  char OrderRef[13];
  char UserID[16];
  // OrderPriceType and Direction are single chars.
  char OrderPriceType;
  char Direction;
  // CombOffsetFlag and CombHedgeFlag are five-byte texts, unlike the single-char OffsetFlag and
  // HedgeFlag in the trade record.
  char CombOffsetFlag[5];
  char CombHedgeFlag[5];
  // LimitPrice and StopPrice are doubles.
  double LimitPrice;
  // VolumeTotalOriginal and MinVolume are ints.
  int VolumeTotalOriginal;
  char TimeCondition;
  char GTDDate[9];
  char VolumeCondition;
  int MinVolume;
  char ContingentCondition;
  double StopPrice;
  char ForceCloseReason;
  // IsAutoSuspend, UserForceClose and IsSwapOrder are ints.
  int IsAutoSuspend;
  char BusinessUnit[21];
  int RequestID;
  int UserForceClose;
  int IsSwapOrder;
  // ExchangeID, InvestUnitID, AccountID, CurrencyID and ClientID close the record in this order.
  char ExchangeID[9];
  char InvestUnitID[17];
  char AccountID[13];
  char CurrencyID[4];
  char ClientID[11];
};

// field id 0x0401
struct CQuarnQbncOrderField {
  // The first 21 members, BrokerID through RequestID, match CQuarnQbncInputOrderField in name,
  // type and order; UserForceClose and the rest follow later in this record.
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char OrderRef[13];
  char UserID[16];
  char OrderPriceType;
  char Direction;
  char CombOffsetFlag[5];
  char CombHedgeFlag[5];
  double LimitPrice;
  int VolumeTotalOriginal;
  char TimeCondition;
  char GTDDate[9];
  char VolumeCondition;
  int MinVolume;
  char ContingentCondition;
  double StopPrice;
  char ForceCloseReason;
  int IsAutoSuspend;
  char BusinessUnit[21];
  int RequestID;
  // OrderLocalID through SequenceNo repeat, in the same order and with the same types, in
  // CQuarnQbncExchangeOrderField.
  char OrderLocalID[13];
  char ExchangeID[9];
  char ParticipantID[11];
  char ClientID[11];
  char ExchangeInstID[31];
  char TraderID[21];
  int InstallID;
  // OrderSubmitStatus precedes NotifySequence here, while the quote records put NotifySequence
  // first.
  char OrderSubmitStatus;
  int NotifySequence;
  char TradingDay[9];
  int SettlementID;
  // OrderSysID is 21 bytes, larger than the 13-byte OrderRef.
  char OrderSysID[21];
  char OrderSource;
  char OrderStatus;
  char OrderType;
  // VolumeTraded and VolumeTotal are ints.
  int VolumeTraded;
  int VolumeTotal;
  // Six nine-byte time texts in a row.
  char InsertDate[9];
  char InsertTime[9];
  char ActiveTime[9];
  char SuspendTime[9];
  char UpdateTime[9];
  char CancelTime[9];
  char ActiveTraderID[21];
  char ClearingPartID[11];
  int SequenceNo;
  int FrontID;
  int SessionID;
  char UserProductInfo[11];
  char StatusMsg[81];
  int UserForceClose;
  char ActiveUserID[16];
  // BrokerOrderSeq is an int, with the same name and type as in the trade record.
  int BrokerOrderSeq;
  char RelativeOrderSysID[21];
  // ZCETotalTradedVolume is an int placed between RelativeOrderSysID and IsSwapOrder.
  int ZCETotalTradedVolume;
  int IsSwapOrder;
  char InvestUnitID[17];
  char AccountID[13];
  char CurrencyID[4];
};

// field id 0x0402
struct CQuarnQbncExchangeOrderField {
  // Starts at OrderPriceType and matches CQuarnQbncOrderField from there through SequenceNo, with
  // no broker, investor, instrument, order-ref or user members; OrderReturnType and ActionLocalID
  // are added at the end.
  char OrderPriceType;
  char Direction;
  char CombOffsetFlag[5];
  char CombHedgeFlag[5];
  double LimitPrice;
  int VolumeTotalOriginal;
  char TimeCondition;
  char GTDDate[9];
  char VolumeCondition;
  int MinVolume;
  char ContingentCondition;
  double StopPrice;
  char ForceCloseReason;
  int IsAutoSuspend;
  char BusinessUnit[21];
  int RequestID;
  char OrderLocalID[13];
  char ExchangeID[9];
  char ParticipantID[11];
  char ClientID[11];
  char ExchangeInstID[31];
  char TraderID[21];
  int InstallID;
  char OrderSubmitStatus;
  int NotifySequence;
  char TradingDay[9];
  int SettlementID;
  char OrderSysID[21];
  char OrderSource;
  char OrderStatus;
  char OrderType;
  int VolumeTraded;
  int VolumeTotal;
  char InsertDate[9];
  char InsertTime[9];
  char ActiveTime[9];
  char SuspendTime[9];
  char UpdateTime[9];
  char CancelTime[9];
  char ActiveTraderID[21];
  char ClearingPartID[11];
  int SequenceNo;
  char OrderReturnType;
  char ActionLocalID[13];
};

// field id 0x0404
struct CQuarnQbncInputOrderActionField {
  char BrokerID[11];
  char InvestorID[13];
  // OrderActionRef is an int here while OrderRef beside it is a 13-byte text.
  int OrderActionRef;
  char OrderRef[13];
  int RequestID;
  // The record carries both FrontID, SessionID and OrderRef and ExchangeID and OrderSysID.
  int FrontID;
  int SessionID;
  char ExchangeID[9];
  char OrderSysID[21];
  // ActionFlag is a single char code.
  char ActionFlag;
  double LimitPrice;
  // VolumeChange is an int, and LimitPrice before it a double.
  int VolumeChange;
  char UserID[16];
  char InstrumentID[31];
  double StopPrice;
  char InvestUnitID[17];
};

// field id 0x0405
struct CQuarnQbncOrderActionField {
  // The first 12 members, BrokerID through VolumeChange, match CQuarnQbncInputOrderActionField;
  // UserID then moves to after OrderActionStatus rather than following VolumeChange.
  char BrokerID[11];
  char InvestorID[13];
  int OrderActionRef;
  char OrderRef[13];
  int RequestID;
  int FrontID;
  int SessionID;
  char ExchangeID[9];
  char OrderSysID[21];
  char ActionFlag;
  double LimitPrice;
  int VolumeChange;
  char ActionDate[9];
  char ActionTime[9];
  char TraderID[21];
  int InstallID;
  char OrderLocalID[13];
  char ActionLocalID[13];
  char ParticipantID[11];
  char ClientID[11];
  char BusinessUnit[21];
  char OrderActionStatus;
  char UserID[16];
  char StatusMsg[81];
  char InstrumentID[31];
  double StopPrice;
  char InvestUnitID[17];
};

// field id 0x0406
struct CQuarnQbncExchangeOrderActionField {
  // ExchangeID through UserID match the same run in CQuarnQbncOrderActionField, except that
  // StatusMsg is absent; StopPrice, ExchangeInstID, Direction, OrderPriceType and
  // ContingentCondition come after.
  char ExchangeID[9];
  char OrderSysID[21];
  char ActionFlag;
  double LimitPrice;
  int VolumeChange;
  char ActionDate[9];
  char ActionTime[9];
  char TraderID[21];
  int InstallID;
  char OrderLocalID[13];
  char ActionLocalID[13];
  char ParticipantID[11];
  char ClientID[11];
  char BusinessUnit[21];
  char OrderActionStatus;
  char UserID[16];
  double StopPrice;
  char ExchangeInstID[31];
  char Direction;
  char OrderPriceType;
  char ContingentCondition;
};

// field id 0x0409
struct CQuarnQbncTradeField {
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char OrderRef[13];
  char UserID[16];
  char ExchangeID[9];
  char TradeID[21];
  char Direction;
  char OrderSysID[21];
  char ParticipantID[11];
  char ClientID[11];
  char TradingRole;
  char ExchangeInstID[31];
  // OffsetFlag and HedgeFlag are single chars here, unlike the five-byte Comb members in the order
  // records.
  char OffsetFlag;
  char HedgeFlag;
  // Price is a double and Volume an int.
  double Price;
  int Volume;
  char TradeDate[9];
  char TradeTime[9];
  // TradeType, PriceSource and TradeSource are single chars placed apart from one another.
  char TradeType;
  char PriceSource;
  char TraderID[21];
  char OrderLocalID[13];
  char ClearingPartID[11];
  char BusinessUnit[21];
  int SequenceNo;
  char TradingDay[9];
  int SettlementID;
  int BrokerOrderSeq;
  char TradeSource;
  char InvestUnitID[17];
  char AccountID[13];
  char CurrencyID[4];
};

// field id 0x040a
struct CQuarnQbncUserSessionField {
  // FrontID and SessionID lead this record, as in CQuarnQbncQryUserSessionField.
  int FrontID;
  int SessionID;
  char BrokerID[11];
  char UserID[16];
  char LoginDate[9];
  char LoginTime[9];
  char IPAddress[16];
  char UserProductInfo[11];
  char InterfaceProductInfo[11];
  char ProtocolInfo[11];
  char MacAddress[21];
  char Lang;
  char UserType;
  // IsLogin is an int between UserType and Remark.
  int IsLogin;
  char Remark[36];
};

// field id 0x040e
struct CQuarnQbncQueryMaxOrderVolumeField {
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char Direction;
  char OffsetFlag;
  char HedgeFlag;
  // MaxVolume is an int; CQuarnQbncQueryMaxOrderVolumeWithPriceField has the same members plus a
  // double Price after it.
  int MaxVolume;
  char ExchangeID[9];
  char InvestUnitID[17];
};

// field id 0x040f
struct CQuarnQbncInvestorSettlementInfoConfirmField {
  char BrokerID[11];
  char InvestorID[13];
  char ConfirmDate[9];
  char ConfirmTime[9];
  char TradingDay[9];
  // SettlementID is an int between TradingDay and InvestUnitID.
  int SettlementID;
  char InvestUnitID[17];
};

// field id 0x0500
struct CQuarnQbncSyncDepositField {
  // A long long sequence number at offset zero, not a price; on platforms that align long long and
  // double to eight bytes, the record therefore starts on such a boundary.
  long long DepositSeqNo;
  char BrokerID[11];
  char AccountID[13];
  double Deposit;
  // IsForce is an int.
  int IsForce;
  char CurrencyID[4];
};

// field id 0x0501
struct CQuarnQbncSyncFundMortgageField {
  // The source and target members come in pairs: accounts first, then currencies, each pair with
  // equal sizes.
  long long MortgageSeqNo;
  char BrokerID[11];
  char SourceAccountID[13];
  char TargetAccountID[13];
  char SourceCurrencyID[4];
  char TargetCurrencyID[4];
  double MortgageAmount;
};

// field id 0x0700
struct CQuarnQbncQryOrderField {
  // Each member here has the same size as the member of the same name in CQuarnQbncOrderField.
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char ExchangeID[9];
  char OrderSysID[21];
  // InsertTimeStart and InsertTimeEnd are nine-byte texts, the size of InsertTime in the order
  // record.
  char InsertTimeStart[9];
  char InsertTimeEnd[9];
  char InvestUnitID[17];
};

// field id 0x0701
struct CQuarnQbncQryTradeField {
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char ExchangeID[9];
  char TradeID[21];
  // TradeTimeStart and TradeTimeEnd are nine bytes, the size of TradeTime in the trade record.
  char TradeTimeStart[9];
  char TradeTimeEnd[9];
  char InvestUnitID[17];
};

// field id 0x0702
struct CQuarnQbncQryInvestorPositionField {
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char ExchangeID[9];
  char InvestUnitID[17];
};

// field id 0x0703
struct CQuarnQbncQryTradingAccountField {
  char BrokerID[11];
  char AccountID[13];
  char CurrencyID[4];
};

// field id 0x0704
struct CQuarnQbncQryInvestorField {
  char BrokerID[11];
  char InvestorID[13];
};

// field id 0x0705
struct CQuarnQbncQryTradingCodeField {
  char BrokerID[11];
  char InvestorID[13];
  char ExchangeID[9];
  char ClientID[11];
  char ClientIDMode;
  char InvestUnitID[17];
};

// field id 0x0706
struct CQuarnQbncQryInvestorGroupField {
  // A single 11-byte member, so the record is 11 bytes on platforms that add no trailing padding
  // to char arrays.
  char BrokerID[11];
};

// field id 0x0707
struct CQuarnQbncQryInstrumentMarginRateField {
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char HedgeFlag;
  char ExchangeID[9];
  char InvestUnitID[17];
};

// field id 0x0708
struct CQuarnQbncQryInstrumentCommissionRateField {
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char ExchangeID[9];
  char InvestUnitID[17];
};

// field id 0x0709
struct CQuarnQbncQryInstrumentTradingRightField {
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char ExchangeID[9];
  char InvestUnitID[17];
};

// field id 0x070a
struct CQuarnQbncQryBrokerField {
  char BrokerID[11];
};

// field id 0x070b
struct CQuarnQbncQryTraderField {
  char ExchangeID[9];
  char ParticipantID[11];
  char TraderID[21];
  char BrokerID[11];
};

// field id 0x070d
struct CQuarnQbncQrySuperUserFunctionField {
  char UserID[16];
};

// field id 0x070e
struct CQuarnQbncQryUserSessionField {
  // FrontID and SessionID come first, ahead of the texts.
  int FrontID;
  int SessionID;
  char BrokerID[11];
  char UserID[16];
};

// field id 0x070f
struct CQuarnQbncQryPartBrokerField {
  char ExchangeID[9];
  char BrokerID[11];
  char ParticipantID[11];
};

// field id 0x0711
struct CQuarnQbncQryExchangeOrderField {
  char ParticipantID[11];
  char ClientID[11];
  char ExchangeInstID[31];
  char ExchangeID[9];
  char TraderID[21];
};

// field id 0x0712
struct CQuarnQbncQryOrderActionField {
  char BrokerID[11];
  char InvestorID[13];
  char ExchangeID[9];
  char InstrumentID[31];
};

// field id 0x0713
struct CQuarnQbncQryExchangeOrderActionField {
  char ParticipantID[11];
  char ClientID[11];
  char ExchangeID[9];
  char TraderID[21];
};

// field id 0x0714
struct CQuarnQbncQrySuperUserField {
  char UserID[16];
};

// field id 0x0715
struct CQuarnQbncQryExchangeField {
  char ExchangeID[9];
};

// field id 0x0716
struct CQuarnQbncQryProductField {
  char ProductID[31];
  char ProductClass;
  char ExchangeID[9];
  char SubExchangeID[9];
};

// field id 0x0717
struct CQuarnQbncQryInstrumentField {
  char InstrumentID[31];
  char ExchangeID[9];
  char ExchangeInstID[31];
  char ProductID[31];
  char SubExchangeID[9];
};

// field id 0x0718
struct CQuarnQbncQryDepthMarketDataField {
  char InstrumentID[31];
  char ExchangeID[9];
};

// field id 0x0719
struct CQuarnQbncQryBrokerUserField {
  char BrokerID[11];
  char UserID[16];
};

// field id 0x071a
struct CQuarnQbncQryBrokerUserFunctionField {
  char BrokerID[11];
  char UserID[16];
};

// field id 0x071b
struct CQuarnQbncQryInvestUnitField {
  char BrokerID[11];
  char InvestorID[13];
  char InvestUnitID[17];
};

// field id 0x071c
struct CQuarnQbncQryTraderOfferField {
  char ExchangeID[9];
  char ParticipantID[11];
  char TraderID[21];
  char BrokerID[11];
};

// field id 0x071d
struct CQuarnQbncQrySyncDepositField {
  char BrokerID[11];
  // With eight-byte alignment for long long, five padding bytes follow the 11-byte BrokerID,
  // putting DepositSeqNo at offset 16 and making the record 24 bytes.
  long long DepositSeqNo;
};

// field id 0x070c
struct CQuarnQbncQryInvestorSettlementInfoField {
  // This record's id, 0x070c, stands between 0x071d and 0x071e, so the ids do not follow the order
  // of the records.
  char BrokerID[11];
  char InvestorID[13];
  char TradingDay[9];
};

// field id 0x071e
struct CQuarnQbncQryExchangeMarginRateField {
  char BrokerID[11];
  char InstrumentID[31];
  char HedgeFlag;
  char ExchangeID[9];
};

// field id 0x0720
struct CQuarnQbncQryExchangeRateField {
  char BrokerID[11];
  char FromCurrencyID[4];
  char ToCurrencyID[4];
};

// field id 0x0721
struct CQuarnQbncQrySyncFundMortgageField {
  char BrokerID[11];
  // Laid out like CQuarnQbncQrySyncDepositField: an 11-byte BrokerID, then a long long that, with
  // eight-byte alignment, lands at offset 16.
  long long MortgageSeqNo;
};

// field id 0x0804
struct CQuarnQbncOptionInstrCommRateField {
  char InstrumentID[31];
  char InvestorRange;
  char BrokerID[11];
  char InvestorID[13];
  double OpenRatioByMoney;
  double OpenRatioByVolume;
  double CloseRatioByMoney;
  double CloseRatioByVolume;
  double CloseTodayRatioByMoney;
  double CloseTodayRatioByVolume;
  // StrikeRatioByMoney and StrikeRatioByVolume follow the six ratios shared with the instrument
  // commission record.
  double StrikeRatioByMoney;
  double StrikeRatioByVolume;
  char ExchangeID[9];
  char InvestUnitID[17];
  // HedgeFlag is last here, not after the ratios as in CQuarnQbncInstrumentCommissionRateField.
  char HedgeFlag;
};

// field id 0x0807
struct CQuarnQbncQryOptionInstrCommRateField {
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char ExchangeID[9];
  char InvestUnitID[17];
};

// field id 0x080a
struct CQuarnQbncInputExecOrderField {
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  // ExecOrderRef is a 13-byte text, while ExecOrderActionRef in the action records is an int.
  char ExecOrderRef[13];
  char UserID[16];
  int Volume;
  int RequestID;
  char BusinessUnit[21];
  char OffsetFlag;
  char HedgeFlag;
  // ActionType, PosiDirection, ReservePositionFlag and CloseFlag are single chars in a row.
  char ActionType;
  char PosiDirection;
  char ReservePositionFlag;
  char CloseFlag;
  char ExchangeID[9];
  char InvestUnitID[17];
  char AccountID[13];
  char CurrencyID[4];
  char ClientID[11];
};

// field id 0x080b
struct CQuarnQbncInputExecOrderActionField {
  char BrokerID[11];
  char InvestorID[13];
  int ExecOrderActionRef;
  char ExecOrderRef[13];
  int RequestID;
  int FrontID;
  int SessionID;
  char ExchangeID[9];
  char ExecOrderSysID[21];
  char ActionFlag;
  char UserID[16];
  char InstrumentID[31];
  char InvestUnitID[17];
};

// field id 0x080c
struct CQuarnQbncExecOrderField {
  // The first 14 members, BrokerID through CloseFlag, match CQuarnQbncInputExecOrderField; the
  // exec order record then adds ExecOrderLocalID where the input record has ExchangeID.
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char ExecOrderRef[13];
  char UserID[16];
  int Volume;
  int RequestID;
  char BusinessUnit[21];
  char OffsetFlag;
  char HedgeFlag;
  char ActionType;
  char PosiDirection;
  char ReservePositionFlag;
  char CloseFlag;
  char ExecOrderLocalID[13];
  char ExchangeID[9];
  char ParticipantID[11];
  char ClientID[11];
  char ExchangeInstID[31];
  char TraderID[21];
  int InstallID;
  char OrderSubmitStatus;
  int NotifySequence;
  char TradingDay[9];
  int SettlementID;
  char ExecOrderSysID[21];
  char InsertDate[9];
  char InsertTime[9];
  char CancelTime[9];
  // ExecResult is a single char code.
  char ExecResult;
  char ClearingPartID[11];
  int SequenceNo;
  int FrontID;
  int SessionID;
  char UserProductInfo[11];
  char StatusMsg[81];
  char ActiveUserID[16];
  // BrokerExecOrderSeq is an int.
  int BrokerExecOrderSeq;
  char InvestUnitID[17];
  char AccountID[13];
  char CurrencyID[4];
};

// field id 0x080d
struct CQuarnQbncExecOrderActionField {
  char BrokerID[11];
  char InvestorID[13];
  int ExecOrderActionRef;
  char ExecOrderRef[13];
  int RequestID;
  int FrontID;
  int SessionID;
  char ExchangeID[9];
  char ExecOrderSysID[21];
  char ActionFlag;
  char ActionDate[9];
  char ActionTime[9];
  char TraderID[21];
  int InstallID;
  char ExecOrderLocalID[13];
  char ActionLocalID[13];
  char ParticipantID[11];
  char ClientID[11];
  char BusinessUnit[21];
  // Named OrderActionStatus here, the same name the order-action records use.
  char OrderActionStatus;
  char UserID[16];
  char ActionType;
  char StatusMsg[81];
  char InstrumentID[31];
  char InvestUnitID[17];
};

// field id 0x080e
struct CQuarnQbncQryExecOrderField {
  // Unlike CQuarnQbncQryOrderField, this query has no InvestUnitID.
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char ExchangeID[9];
  char ExecOrderSysID[21];
  char InsertTimeStart[9];
  char InsertTimeEnd[9];
};

// field id 0x080f
struct CQuarnQbncExchangeExecOrderField {
  // Matches CQuarnQbncExecOrderField from Volume through SequenceNo, without its leading broker,
  // investor, instrument, ref and user members.
  int Volume;
  int RequestID;
  char BusinessUnit[21];
  char OffsetFlag;
  char HedgeFlag;
  char ActionType;
  char PosiDirection;
  char ReservePositionFlag;
  char CloseFlag;
  char ExecOrderLocalID[13];
  char ExchangeID[9];
  char ParticipantID[11];
  char ClientID[11];
  char ExchangeInstID[31];
  char TraderID[21];
  int InstallID;
  char OrderSubmitStatus;
  int NotifySequence;
  char TradingDay[9];
  int SettlementID;
  char ExecOrderSysID[21];
  char InsertDate[9];
  char InsertTime[9];
  char CancelTime[9];
  char ExecResult;
  char ClearingPartID[11];
  int SequenceNo;
};

// field id 0x0810
struct CQuarnQbncQryExchangeExecOrderField {
  char ParticipantID[11];
  char ClientID[11];
  char ExchangeInstID[31];
  char ExchangeID[9];
  char TraderID[21];
};

// field id 0x0811
struct CQuarnQbncQryExecOrderActionField {
  char BrokerID[11];
  char InvestorID[13];
  char ExchangeID[9];
  char InvestUnitID[17];
};

// field id 0x0812
struct CQuarnQbncExchangeExecOrderActionField {
  char ExchangeID[9];
  char ExecOrderSysID[21];
  char ActionFlag;
  char ActionDate[9];
  char ActionTime[9];
  char TraderID[21];
  int InstallID;
  char ExecOrderLocalID[13];
  char ActionLocalID[13];
  char ParticipantID[11];
  char ClientID[11];
  char BusinessUnit[21];
  char OrderActionStatus;
  char UserID[16];
  char ActionType;
};

// field id 0x0813
struct CQuarnQbncQryExchangeExecOrderActionField {
  char ParticipantID[11];
  char ClientID[11];
  char ExchangeID[9];
  char TraderID[21];
};

// field id 0x0814
struct CQuarnQbncErrExecOrderField {
  // All members of CQuarnQbncInputExecOrderField in the same order, followed by ErrorID and
  // ErrorMsg.
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char ExecOrderRef[13];
  char UserID[16];
  int Volume;
  int RequestID;
  char BusinessUnit[21];
  char OffsetFlag;
  char HedgeFlag;
  char ActionType;
  char PosiDirection;
  char ReservePositionFlag;
  char CloseFlag;
  char ExchangeID[9];
  char InvestUnitID[17];
  char AccountID[13];
  char CurrencyID[4];
  char ClientID[11];
  int ErrorID;
  char ErrorMsg[81];
};

// field id 0x0815
struct CQuarnQbncQryErrExecOrderField {
  char BrokerID[11];
  char InvestorID[13];
  char InvestUnitID[17];
  char ExchangeID[9];
};

// field id 0x0816
struct CQuarnQbncErrExecOrderActionField {
  // All members of CQuarnQbncInputExecOrderActionField in the same order, followed by ErrorID and
  // ErrorMsg.
  char BrokerID[11];
  char InvestorID[13];
  int ExecOrderActionRef;
  char ExecOrderRef[13];
  int RequestID;
  int FrontID;
  int SessionID;
  char ExchangeID[9];
  char ExecOrderSysID[21];
  char ActionFlag;
  char UserID[16];
  char InstrumentID[31];
  char InvestUnitID[17];
  int ErrorID;
  char ErrorMsg[81];
};

// field id 0x0817
struct CQuarnQbncQryErrExecOrderActionField {
  char BrokerID[11];
  char InvestorID[13];
  char InvestUnitID[17];
  char ExchangeID[9];
};

// field id 0x0818
struct CQuarnQbncOptionInstrTradingRightField {
  char InstrumentID[31];
  char InvestorRange;
  char BrokerID[11];
  char InvestorID[13];
  // Direction is the member this record adds before TradingRight, compared with
  // CQuarnQbncInstrumentTradingRightField.
  char Direction;
  char TradingRight;
  char ExchangeID[9];
  char InvestUnitID[17];
};

// field id 0x0819
struct CQuarnQbncQryOptionInstrTradingRightField {
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char Direction;
  char ExchangeID[9];
  char InvestUnitID[17];
};

// field id 0x081a
struct CQuarnQbncInputForQuoteField {
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  // ForQuoteRef is a 13-byte text.
  char ForQuoteRef[13];
  char UserID[16];
  char ClientID[11];
  char ExchangeID[9];
  char InvestUnitID[17];
};

// field id 0x081b
struct CQuarnQbncForQuoteField {
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char ForQuoteRef[13];
  char UserID[16];
  char ForQuoteLocalID[13];
  char ExchangeID[9];
  char ParticipantID[11];
  char ClientID[11];
  char ExchangeInstID[31];
  char TraderID[21];
  int InstallID;
  char InsertDate[9];
  char InsertTime[9];
  char ForQuoteStatus;
  int FrontID;
  int SessionID;
  char StatusMsg[81];
  char ActiveUserID[16];
  // The name BrokerForQutoSeq is spelled as shown and must be used that way; it is an int.
  int BrokerForQutoSeq;
  char InvestUnitID[17];
};

// field id 0x081c
struct CQuarnQbncQryForQuoteField {
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char ExchangeID[9];
  char InsertTimeStart[9];
  char InsertTimeEnd[9];
  char InvestUnitID[17];
};

// field id 0x081d
struct CQuarnQbncExchangeForQuoteField {
  char ForQuoteLocalID[13];
  char ExchangeID[9];
  char ParticipantID[11];
  char ClientID[11];
  char ExchangeInstID[31];
  char TraderID[21];
  int InstallID;
  char InsertDate[9];
  char InsertTime[9];
  char ForQuoteStatus;
  char InvestUnitID[17];
};

// field id 0x081e
struct CQuarnQbncQryExchangeForQuoteField {
  char ParticipantID[11];
  char ClientID[11];
  char ExchangeInstID[31];
  char ExchangeID[9];
  char TraderID[21];
};

// field id 0x081f
struct CQuarnQbncInputQuoteField {
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char QuoteRef[13];
  char UserID[16];
  // AskPrice and BidPrice are doubles, and AskVolume and BidVolume ints.
  double AskPrice;
  double BidPrice;
  int AskVolume;
  int BidVolume;
  int RequestID;
  char BusinessUnit[21];
  // The four offset and hedge members are single chars, one per side.
  char AskOffsetFlag;
  char BidOffsetFlag;
  char AskHedgeFlag;
  char BidHedgeFlag;
  // AskOrderRef and BidOrderRef are 13 bytes each, the size of OrderRef, and ForQuoteSysID is 21.
  char AskOrderRef[13];
  char BidOrderRef[13];
  char ForQuoteSysID[21];
  char ExchangeID[9];
  char InvestUnitID[17];
  char ClientID[11];
};

// field id 0x0820
struct CQuarnQbncInputQuoteActionField {
  char BrokerID[11];
  char InvestorID[13];
  int QuoteActionRef;
  char QuoteRef[13];
  int RequestID;
  int FrontID;
  int SessionID;
  char ExchangeID[9];
  char QuoteSysID[21];
  char ActionFlag;
  char UserID[16];
  char InstrumentID[31];
  char InvestUnitID[17];
  // ClientID ends this action record, after InvestUnitID.
  char ClientID[11];
};

// field id 0x0821
struct CQuarnQbncQuoteField {
  // The first 15 members, BrokerID through BidHedgeFlag, match CQuarnQbncInputQuoteField.
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char QuoteRef[13];
  char UserID[16];
  double AskPrice;
  double BidPrice;
  int AskVolume;
  int BidVolume;
  int RequestID;
  char BusinessUnit[21];
  char AskOffsetFlag;
  char BidOffsetFlag;
  char AskHedgeFlag;
  char BidHedgeFlag;
  char QuoteLocalID[13];
  char ExchangeID[9];
  char ParticipantID[11];
  char ClientID[11];
  char ExchangeInstID[31];
  char TraderID[21];
  int InstallID;
  // NotifySequence comes before OrderSubmitStatus here, the reverse of the order record, so code
  // that handles both must go by name.
  int NotifySequence;
  char OrderSubmitStatus;
  char TradingDay[9];
  int SettlementID;
  char QuoteSysID[21];
  char InsertDate[9];
  char InsertTime[9];
  char CancelTime[9];
  char QuoteStatus;
  char ClearingPartID[11];
  int SequenceNo;
  // AskOrderSysID and BidOrderSysID are 21 bytes, like OrderSysID.
  char AskOrderSysID[21];
  char BidOrderSysID[21];
  int FrontID;
  int SessionID;
  char UserProductInfo[11];
  char StatusMsg[81];
  char ActiveUserID[16];
  int BrokerQuoteSeq;
  char AskOrderRef[13];
  char BidOrderRef[13];
  char ForQuoteSysID[21];
  char InvestUnitID[17];
  char AccountID[13];
  char CurrencyID[4];
};

// field id 0x0822
struct CQuarnQbncQuoteActionField {
  char BrokerID[11];
  char InvestorID[13];
  int QuoteActionRef;
  char QuoteRef[13];
  int RequestID;
  int FrontID;
  int SessionID;
  char ExchangeID[9];
  char QuoteSysID[21];
  char ActionFlag;
  char ActionDate[9];
  char ActionTime[9];
  char TraderID[21];
  int InstallID;
  char QuoteLocalID[13];
  char ActionLocalID[13];
  char ParticipantID[11];
  char ClientID[11];
  char BusinessUnit[21];
  char OrderActionStatus;
  char UserID[16];
  char StatusMsg[81];
  char InstrumentID[31];
  char InvestUnitID[17];
};

// field id 0x0823
struct CQuarnQbncQryQuoteField {
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char ExchangeID[9];
  char QuoteSysID[21];
  char InsertTimeStart[9];
  char InsertTimeEnd[9];
  char InvestUnitID[17];
};

// field id 0x0824
struct CQuarnQbncExchangeQuoteField {
  // Matches CQuarnQbncQuoteField from AskPrice through BidOrderSysID, then adds ForQuoteSysID.
  double AskPrice;
  double BidPrice;
  int AskVolume;
  int BidVolume;
  int RequestID;
  char BusinessUnit[21];
  char AskOffsetFlag;
  char BidOffsetFlag;
  char AskHedgeFlag;
  char BidHedgeFlag;
  char QuoteLocalID[13];
  char ExchangeID[9];
  char ParticipantID[11];
  char ClientID[11];
  char ExchangeInstID[31];
  char TraderID[21];
  int InstallID;
  int NotifySequence;
  char OrderSubmitStatus;
  char TradingDay[9];
  int SettlementID;
  char QuoteSysID[21];
  char InsertDate[9];
  char InsertTime[9];
  char CancelTime[9];
  char QuoteStatus;
  char ClearingPartID[11];
  int SequenceNo;
  char AskOrderSysID[21];
  char BidOrderSysID[21];
  char ForQuoteSysID[21];
};

// field id 0x0825
struct CQuarnQbncQryExchangeQuoteField {
  char ParticipantID[11];
  char ClientID[11];
  char ExchangeInstID[31];
  char ExchangeID[9];
  char TraderID[21];
};

// field id 0x0826
struct CQuarnQbncQryQuoteActionField {
  char BrokerID[11];
  char InvestorID[13];
  char ExchangeID[9];
  char InvestUnitID[17];
};

// field id 0x0827
struct CQuarnQbncExchangeQuoteActionField {
  char ExchangeID[9];
  char QuoteSysID[21];
  char ActionFlag;
  char ActionDate[9];
  char ActionTime[9];
  char TraderID[21];
  int InstallID;
  char QuoteLocalID[13];
  char ActionLocalID[13];
  char ParticipantID[11];
  char ClientID[11];
  char BusinessUnit[21];
  char OrderActionStatus;
  char UserID[16];
};

// field id 0x0828
struct CQuarnQbncQryExchangeQuoteActionField {
  char ParticipantID[11];
  char ClientID[11];
  char ExchangeID[9];
  char TraderID[21];
};

// field id 0x082a
struct CQuarnQbncForQuoteRspField {
  char TradingDay[9];
  char InstrumentID[31];
  char ForQuoteSysID[21];
  char ForQuoteTime[9];
  char ActionDay[9];
  char ExchangeID[9];
};

// field id 0x083a
struct CQuarnQbncInputBatchOrderActionField {
  char BrokerID[11];
  char InvestorID[13];
  // Unlike the single-order action records, this one has no OrderRef, OrderSysID or InstrumentID.
  int OrderActionRef;
  int RequestID;
  int FrontID;
  int SessionID;
  char ExchangeID[9];
  char UserID[16];
  char InvestUnitID[17];
};

// field id 0x083b
struct CQuarnQbncBatchOrderActionField {
  char BrokerID[11];
  char InvestorID[13];
  int OrderActionRef;
  int RequestID;
  int FrontID;
  int SessionID;
  char ExchangeID[9];
  char ActionDate[9];
  char ActionTime[9];
  char TraderID[21];
  int InstallID;
  char ActionLocalID[13];
  char ParticipantID[11];
  char ClientID[11];
  char BusinessUnit[21];
  char OrderActionStatus;
  char UserID[16];
  char StatusMsg[81];
  char InvestUnitID[17];
};

// field id 0x083d
struct CQuarnQbncQryBatchOrderActionField {
  char BrokerID[11];
  char InvestorID[13];
  char ExchangeID[9];
};

// field id 0x0850
struct CQuarnQbncCombInstrumentGuardField {
  char BrokerID[11];
  char InstrumentID[31];
  // GuarantRatio is a double; the name is spelled as shown.
  double GuarantRatio;
  char ExchangeID[9];
};

// field id 0x0851
struct CQuarnQbncQryCombInstrumentGuardField {
  char BrokerID[11];
  char InstrumentID[31];
  char ExchangeID[9];
};

// field id 0x0852
struct CQuarnQbncInputCombActionField {
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  // CombActionRef is a 13-byte text.
  char CombActionRef[13];
  char UserID[16];
  // Direction and CombDirection are separate single chars, with the int Volume between them.
  char Direction;
  int Volume;
  char CombDirection;
  char HedgeFlag;
  char ExchangeID[9];
  char InvestUnitID[17];
};

// field id 0x0853
struct CQuarnQbncCombActionField {
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char CombActionRef[13];
  char UserID[16];
  char Direction;
  int Volume;
  char CombDirection;
  char HedgeFlag;
  char ActionLocalID[13];
  char ExchangeID[9];
  char ParticipantID[11];
  char ClientID[11];
  char ExchangeInstID[31];
  char TraderID[21];
  int InstallID;
  // Named ActionStatus here, not OrderActionStatus.
  char ActionStatus;
  int NotifySequence;
  char TradingDay[9];
  int SettlementID;
  int SequenceNo;
  int FrontID;
  int SessionID;
  char UserProductInfo[11];
  char StatusMsg[81];
  char InvestUnitID[17];
};

// field id 0x0854
struct CQuarnQbncQryCombActionField {
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char ExchangeID[9];
  char InvestUnitID[17];
};

// field id 0x0855
struct CQuarnQbncExchangeCombActionField {
  // The members from Direction through SequenceNo follow those of CQuarnQbncCombActionField
  // without its broker, investor, instrument, ref and user members, and without the session,
  // product-info, status-message and invest-unit members it adds after SequenceNo.
  char Direction;
  int Volume;
  char CombDirection;
  char HedgeFlag;
  char ActionLocalID[13];
  char ExchangeID[9];
  char ParticipantID[11];
  char ClientID[11];
  char ExchangeInstID[31];
  char TraderID[21];
  int InstallID;
  char ActionStatus;
  int NotifySequence;
  char TradingDay[9];
  int SettlementID;
  int SequenceNo;
};

// field id 0x0856
struct CQuarnQbncQryExchangeCombActionField {
  char ParticipantID[11];
  char ClientID[11];
  char ExchangeInstID[31];
  char ExchangeID[9];
  char TraderID[21];
};

// field id 0x0857
struct CQuarnQbncProductExchRateField {
  char ProductID[31];
  char QuoteCurrencyID[4];
  double ExchangeRate;
  char ExchangeID[9];
};

// field id 0x0858
struct CQuarnQbncQryProductExchRateField {
  char ProductID[31];
  char ExchangeID[9];
};

// field id 0x0868
struct CQuarnQbncQryForQuoteParamField {
  char BrokerID[11];
  char InstrumentID[31];
  char ExchangeID[9];
};

// field id 0x0869
struct CQuarnQbncForQuoteParamField {
  char BrokerID[11];
  char InstrumentID[31];
  char ExchangeID[9];
  // LastPrice and PriceInterval are doubles.
  double LastPrice;
  double PriceInterval;
};

// field id 0x0870
struct CQuarnQbncOrderCommRateField {
  char InstrumentID[31];
  char InvestorRange;
  char BrokerID[11];
  char InvestorID[13];
  char HedgeFlag;
  // OrderCommByVolume and OrderActionCommByVolume are both doubles; there are no ByMoney members
  // here.
  double OrderCommByVolume;
  double OrderActionCommByVolume;
  char ExchangeID[9];
  char InvestUnitID[17];
};

// field id 0x0871
struct CQuarnQbncQryOrderCommRateField {
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char ExchangeID[9];
  char InvestUnitID[17];
};

// field id 0x2441
struct CQuarnQbncSpecificInstrumentField {
  // Only two members, the instrument and its exchange.
  char InstrumentID[31];
  char ExchangeID[9];
};

// field id 0x2442
struct CQuarnQbncInstrumentStatusField {
  char ExchangeID[9];
  char ExchangeInstID[31];
  // SettlementGroupID is nine bytes, like ExchangeID.
  char SettlementGroupID[9];
  char InstrumentID[31];
  char InstrumentStatus;
  // TradingSegmentSN is an int; EnterReason sits between the EnterTime and EnterDate texts.
  int TradingSegmentSN;
  char EnterTime[9];
  char EnterReason;
  char EnterDate[9];
};

// field id 0x2443
struct CQuarnQbncQryInstrumentStatusField {
  char ExchangeID[9];
  char ExchangeInstID[31];
};

// field id 0x2445
struct CQuarnQbncPositionProfitAlgorithmField {
  char BrokerID[11];
  char AccountID[13];
  char CurrencyID[4];
  char Algorithm;
  // Memo is 161 bytes, the same as the model names and TradeParam's Memo.
  char Memo[161];
};

// field id 0x2447
struct CQuarnQbncQryTransferBankField {
  char BankID[4];
  // Spelled BankBrchID in the transfer-bank and contract-bank records but BankBranchID in the bank
  // transaction records; both are five bytes.
  char BankBrchID[5];
};

// field id 0x2448
struct CQuarnQbncTransferBankField {
  char BankID[4];
  char BankBrchID[5];
  char BankName[101];
  int IsActive;
};

// field id 0x2450
struct CQuarnQbncQryInvestorPositionDetailField {
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char ExchangeID[9];
  char InvestUnitID[17];
};

// field id 0x2451
struct CQuarnQbncInvestorPositionDetailField {
  char InstrumentID[31];
  char BrokerID[11];
  char InvestorID[13];
  char HedgeFlag;
  // Named Direction here rather than PosiDirection as in the position record.
  char Direction;
  char OpenDate[9];
  char TradeID[21];
  int Volume;
  double OpenPrice;
  char TradingDay[9];
  int SettlementID;
  char TradeType;
  // CombInstrumentID is 31 bytes, like InstrumentID.
  char CombInstrumentID[31];
  char ExchangeID[9];
  double CloseProfitByDate;
  double CloseProfitByTrade;
  double PositionProfitByDate;
  double PositionProfitByTrade;
  // Margin and ExchMargin are doubles, followed by the two margin rates.
  double Margin;
  double ExchMargin;
  double MarginRateByMoney;
  double MarginRateByVolume;
  double LastSettlementPrice;
  double SettlementPrice;
  int CloseVolume;
  double CloseAmount;
  char InvestUnitID[17];
  char ClientID[11];
  double MaintenMargin;
  double ExchMaintenMargin;
  double MaintenMarginRateByMoney;
  double MaintenMarginRateByVolume;
};

// field id 0x2452
struct CQuarnQbncTradingAccountPasswordField {
  char BrokerID[11];
  char AccountID[13];
  char CurrencyID[4];
  char Password[41];
};

// field id 0x2453
struct CQuarnQbncMDTraderOfferField {
  // Same members, types and order as CQuarnQbncTraderOfferField.
  char ExchangeID[9];
  char TraderID[21];
  char ParticipantID[11];
  char Password[41];
  char AppName[41];
  short RunID;
  char OrderLocalID[13];
  char IpRange[16];
  char TraderConnectStatus;
  int FrontID;
  int SessionID;
  char ConnectRequestDate[9];
  char ConnectRequestTime[9];
  char LastReportDate[9];
  char LastReportTime[9];
  char ConnectDate[9];
  char ConnectTime[9];
  char StartDate[9];
  char StartTime[9];
  char TradingDay[9];
  char BrokerID[11];
  char ParticipantType;
};

// field id 0x2454
struct CQuarnQbncQryMDTraderOfferField {
  char ExchangeID[9];
  char ParticipantID[11];
  char TraderID[21];
  char BrokerID[11];
};

// field id 0x2455
struct CQuarnQbncQryNoticeField {
  char BrokerID[11];
};

// field id 0x2456
struct CQuarnQbncNoticeField {
  char BrokerID[11];
  char Content[501];
  // SequenceLabel is two bytes: one character with its terminator, or two with none.
  char SequenceLabel[2];
};

// field id 0x2457
struct CQuarnQbncUserRightField {
  char BrokerID[11];
  char UserID[16];
  char UserRightType;
  // IsForbidden is an int after the single-char UserRightType.
  int IsForbidden;
};

// field id 0x2458
struct CQuarnQbncQryInvestorSettlementInfoConfirmField {
  char BrokerID[11];
  char InvestorID[13];
  char InvestUnitID[17];
};

// field id 0x245a
struct CQuarnQbncBrokerWithdrawAlgorithmField {
  char BrokerID[11];
  char CurrencyID[4];
  char WithdrawAlgorithm;
  double UsingRatio;
  // IncludeCloseProfit, AllWithoutTrade and AvailIncludeCloseProfit are single chars, not ints as
  // the Is members are.
  char IncludeCloseProfit;
  char AllWithoutTrade;
  char AvailIncludeCloseProfit;
  double FundMortgageRatio;
  char BalanceAlgorithm;
};

// field id 0x2460
struct CQuarnQbncTradingAccountPasswordUpdateField {
  char BrokerID[11];
  char AccountID[13];
  char OldPassword[41];
  char NewPassword[41];
  // CurrencyID is last here, while CQuarnQbncUserPasswordUpdateField has no currency member.
  char CurrencyID[4];
};

// field id 0x2461
struct CQuarnQbncQryCombinationLegField {
  char CombInstrumentID[31];
  // LegID is an int in the query as well as in CQuarnQbncCombinationLegField.
  int LegID;
  char LegInstrumentID[31];
  char ExchangeID[9];
};

// field id 0x2462
struct CQuarnQbncQrySyncStatusField {
  char TradingDay[9];
  char BrokerID[11];
  char ExchangeID[9];
};

// field id 0x2463
struct CQuarnQbncCombinationLegField {
  char CombInstrumentID[31];
  int LegID;
  char LegInstrumentID[31];
  char Direction;
  // LegMultiple and ImplyLevel are ints.
  int LegMultiple;
  int ImplyLevel;
  char ExchangeID[9];
};

// field id 0x2464
struct CQuarnQbncSyncStatusField {
  char TradingDay[9];
  int SettlementID;
  // SettlementID and SettlementNo are separate ints.
  int SettlementNo;
  char BrokerID[11];
  char ExchangeID[9];
  char DataSyncStatus;
};

// field id 0x2465
struct CQuarnQbncQryLinkManField {
  char BrokerID[11];
  char InvestorID[13];
};

// field id 0x2466
struct CQuarnQbncLinkManField {
  char BrokerID[11];
  char InvestorID[13];
  char PersonType;
  char IdentifiedCardType;
  char IdentifiedCardNo[51];
  char PersonName[81];
  char Telephone[41];
  char Address[101];
  char ZipCode[7];
  // Priority is an int; UOAZipCode is a separate 11-byte text from the seven-byte ZipCode.
  int Priority;
  char UOAZipCode[11];
  char PersonFullName[101];
};

// field id 0x2469
struct CQuarnQbncQryContractBankField {
  char BrokerID[11];
  char BankID[4];
  char BankBrchID[5];
};

// field id 0x2470
struct CQuarnQbncContractBankField {
  char BrokerID[11];
  char BankID[4];
  char BankBrchID[5];
  char BankName[101];
};

// field id 0x2472
struct CQuarnQbncInvestorPositionCombineDetailField {
  char TradingDay[9];
  char OpenDate[9];
  char ExchangeID[9];
  int SettlementID;
  char BrokerID[11];
  char InvestorID[13];
  // ComTradeID is spelled as shown; it is 21 bytes like TradeID.
  char ComTradeID[21];
  char TradeID[21];
  char InstrumentID[31];
  char HedgeFlag;
  char Direction;
  // TotalAmt is an int.
  int TotalAmt;
  double Margin;
  double ExchMargin;
  double MarginRateByMoney;
  double MarginRateByVolume;
  int LegID;
  int LegMultiple;
  char CombInstrumentID[31];
  // TradeGroupID is an int.
  int TradeGroupID;
  char InvestUnitID[17];
  char ClientID[11];
};

// field id 0x2473
struct CQuarnQbncPrePayOrderField {
  // BrokerID through UserForceClose match CQuarnQbncInputOrderField, but ExchangeID then comes
  // before IsSwapOrder rather than after it.
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char OrderRef[13];
  char UserID[16];
  char OrderPriceType;
  char Direction;
  char CombOffsetFlag[5];
  char CombHedgeFlag[5];
  double LimitPrice;
  int VolumeTotalOriginal;
  char TimeCondition;
  char GTDDate[9];
  char VolumeCondition;
  int MinVolume;
  char ContingentCondition;
  double StopPrice;
  char ForceCloseReason;
  int IsAutoSuspend;
  char BusinessUnit[21];
  int RequestID;
  int UserForceClose;
  char ExchangeID[9];
  // PrePayOrderID is 13 bytes; UserType and Status after it are single chars.
  char PrePayOrderID[13];
  char UserType;
  char Status;
  int ErrorID;
  char ErrorMsg[81];
  int IsSwapOrder;
  char AccountID[13];
  char CurrencyID[4];
  char ClientID[11];
  char InvestUnitID[17];
};

// field id 0x2474
struct CQuarnQbncPrePayOrderActionField {
  // BrokerID through VolumeChange match CQuarnQbncInputOrderActionField, followed by UserID and
  // InstrumentID as there.
  char BrokerID[11];
  char InvestorID[13];
  int OrderActionRef;
  char OrderRef[13];
  int RequestID;
  int FrontID;
  int SessionID;
  char ExchangeID[9];
  char OrderSysID[21];
  char ActionFlag;
  double LimitPrice;
  int VolumeChange;
  char UserID[16];
  char InstrumentID[31];
  char PrePayOrderActionID[13];
  char UserType;
  char Status;
  int ErrorID;
  char ErrorMsg[81];
  char InvestUnitID[17];
};

// field id 0x2475
struct CQuarnQbncQryPrePayOrderField {
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char ExchangeID[9];
  char InvestUnitID[17];
};

// field id 0x2476
struct CQuarnQbncQryPrePayOrderActionField {
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char ExchangeID[9];
  char InvestUnitID[17];
};

// field id 0x2477
struct CQuarnQbncRemovePrePayOrderField {
  char BrokerID[11];
  char InvestorID[13];
  char PrePayOrderID[13];
  char InvestUnitID[17];
};

// field id 0x2478
struct CQuarnQbncRemovePrePayOrderActionField {
  char BrokerID[11];
  char InvestorID[13];
  char PrePayOrderActionID[13];
  char InvestUnitID[17];
};

// field id 0x2479
struct CQuarnQbncAccountWithdrawAlgorithmField {
  char BrokerID[11];
  // AccountRange is a single char between BrokerID and AccountID.
  char AccountRange;
  char AccountID[13];
  char CurrencyID[4];
  double UsingRatio;
  double FundMortgageRatio;
};

// field id 0x2480
struct CQuarnQbncQryInvestorPositionCombineDetailField {
  char BrokerID[11];
  char InvestorID[13];
  char CombInstrumentID[31];
  char ExchangeID[9];
  char InvestUnitID[17];
};

// field id 0x2482
struct CQuarnQbncVerifyInvestorPasswordField {
  char BrokerID[11];
  char InvestorID[13];
  char Password[41];
};

// field id 0x2483
struct CQuarnQbncUserIPField {
  char BrokerID[11];
  char UserID[16];
  char IPAddress[16];
  // IPMask is 16 bytes, like IPAddress.
  char IPMask[16];
  char MacAddress[21];
};

// field id 0x2484
struct CQuarnQbncTradingNoticeInfoField {
  char BrokerID[11];
  char InvestorID[13];
  char SendTime[9];
  char FieldContent[501];
  // SequenceSeries is a short and SequenceNo an int; CQuarnQbncTradingNoticeField has the same two
  // at different positions.
  short SequenceSeries;
  int SequenceNo;
  char InvestUnitID[17];
};

// field id 0x2485
struct CQuarnQbncTradingNoticeField {
  char BrokerID[11];
  char InvestorRange;
  char InvestorID[13];
  // SequenceSeries sits after InvestorID here and SequenceNo after SendTime, unlike the info
  // record above.
  short SequenceSeries;
  char UserID[16];
  char SendTime[9];
  int SequenceNo;
  char FieldContent[501];
  char InvestUnitID[17];
};

// field id 0x2486
struct CQuarnQbncQryTradingNoticeField {
  char BrokerID[11];
  char InvestorID[13];
  char InvestUnitID[17];
};

// field id 0x2487
struct CQuarnQbncQryErrOrderField {
  char BrokerID[11];
  char InvestorID[13];
  char ExchangeID[9];
  char InvestUnitID[17];
};

// field id 0x2488
struct CQuarnQbncErrOrderField {
  // BrokerID through UserForceClose match CQuarnQbncInputOrderField; ErrorID and ErrorMsg then
  // come before IsSwapOrder, and there is no AccountID, CurrencyID or ClientID.
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char OrderRef[13];
  char UserID[16];
  char OrderPriceType;
  char Direction;
  char CombOffsetFlag[5];
  char CombHedgeFlag[5];
  double LimitPrice;
  int VolumeTotalOriginal;
  char TimeCondition;
  char GTDDate[9];
  char VolumeCondition;
  int MinVolume;
  char ContingentCondition;
  double StopPrice;
  char ForceCloseReason;
  int IsAutoSuspend;
  char BusinessUnit[21];
  int RequestID;
  int UserForceClose;
  int ErrorID;
  char ErrorMsg[81];
  int IsSwapOrder;
  char ExchangeID[9];
  char InvestUnitID[17];
};

// field id 0x248a
struct CQuarnQbncErrorConditionalOrderField {
  // Matches CQuarnQbncOrderField through ZCETotalTradedVolume, then inserts ErrorID and ErrorMsg
  // before IsSwapOrder and the remaining members.
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char OrderRef[13];
  char UserID[16];
  char OrderPriceType;
  char Direction;
  char CombOffsetFlag[5];
  char CombHedgeFlag[5];
  double LimitPrice;
  int VolumeTotalOriginal;
  char TimeCondition;
  char GTDDate[9];
  char VolumeCondition;
  int MinVolume;
  char ContingentCondition;
  double StopPrice;
  char ForceCloseReason;
  int IsAutoSuspend;
  char BusinessUnit[21];
  int RequestID;
  char OrderLocalID[13];
  char ExchangeID[9];
  char ParticipantID[11];
  char ClientID[11];
  char ExchangeInstID[31];
  char TraderID[21];
  int InstallID;
  char OrderSubmitStatus;
  int NotifySequence;
  char TradingDay[9];
  int SettlementID;
  char OrderSysID[21];
  char OrderSource;
  char OrderStatus;
  char OrderType;
  int VolumeTraded;
  int VolumeTotal;
  char InsertDate[9];
  char InsertTime[9];
  char ActiveTime[9];
  char SuspendTime[9];
  char UpdateTime[9];
  char CancelTime[9];
  char ActiveTraderID[21];
  char ClearingPartID[11];
  int SequenceNo;
  int FrontID;
  int SessionID;
  char UserProductInfo[11];
  char StatusMsg[81];
  int UserForceClose;
  char ActiveUserID[16];
  int BrokerOrderSeq;
  char RelativeOrderSysID[21];
  int ZCETotalTradedVolume;
  int ErrorID;
  char ErrorMsg[81];
  int IsSwapOrder;
  char InvestUnitID[17];
  char AccountID[13];
  char CurrencyID[4];
};

// field id 0x2489
struct CQuarnQbncQryErrOrderActionField {
  char BrokerID[11];
  char InvestorID[13];
  char ExchangeID[9];
  char InvestUnitID[17];
};

// field id 0x2490
struct CQuarnQbncErrOrderActionField {
  // Matches CQuarnQbncOrderActionField through StatusMsg, then inserts ErrorID and ErrorMsg before
  // InstrumentID, StopPrice and InvestUnitID.
  char BrokerID[11];
  char InvestorID[13];
  int OrderActionRef;
  char OrderRef[13];
  int RequestID;
  int FrontID;
  int SessionID;
  char ExchangeID[9];
  char OrderSysID[21];
  char ActionFlag;
  double LimitPrice;
  int VolumeChange;
  char ActionDate[9];
  char ActionTime[9];
  char TraderID[21];
  int InstallID;
  char OrderLocalID[13];
  char ActionLocalID[13];
  char ParticipantID[11];
  char ClientID[11];
  char BusinessUnit[21];
  char OrderActionStatus;
  char UserID[16];
  char StatusMsg[81];
  int ErrorID;
  char ErrorMsg[81];
  char InstrumentID[31];
  double StopPrice;
  char InvestUnitID[17];
};

// field id 0x2491
struct CQuarnQbncQryExchangeSequenceField {
  char ExchangeID[9];
};

// field id 0x2492
struct CQuarnQbncExchangeSequenceField {
  char ExchangeID[9];
  int SequenceNo;
  // MarketStatus is a single char after the int SequenceNo.
  char MarketStatus;
};

// field id 0x2493
struct CQuarnQbncQueryMaxOrderVolumeWithPriceField {
  char BrokerID[11];
  char InvestorID[13];
  char InstrumentID[31];
  char Direction;
  char OffsetFlag;
  char HedgeFlag;
  int MaxVolume;
  // Price is the double this record adds after MaxVolume, compared with
  // CQuarnQbncQueryMaxOrderVolumeField.
  double Price;
  char ExchangeID[9];
  char InvestUnitID[17];
};

// field id 0x2494
struct CQuarnQbncQryBrokerTradingParamsField {
  char BrokerID[11];
  char AccountID[13];
  char CurrencyID[4];
};

// field id 0x2495
struct CQuarnQbncBrokerTradingParamsField {
  char BrokerID[11];
  char AccountID[13];
  // MarginPriceType, Algorithm and AvailIncludeCloseProfit are single chars; CurrencyID separates
  // them from OptionRoyaltyPriceType.
  char MarginPriceType;
  char Algorithm;
  char AvailIncludeCloseProfit;
  char CurrencyID[4];
  char OptionRoyaltyPriceType;
};

// field id 0x2498
struct CQuarnQbncQueryBrokerDepositField {
  char BrokerID[11];
  char ExchangeID[9];
};

// field id 0x2499
struct CQuarnQbncBrokerDepositField {
  char TradingDay[9];
  char BrokerID[11];
  char ParticipantID[11];
  char ExchangeID[9];
  // Nine doubles follow, the money values of the deposit.
  double PreBalance;
  double CurrMargin;
  double CloseProfit;
  double Balance;
  double Deposit;
  double Withdraw;
  double Available;
  double Reserve;
  double FrozenMargin;
};

// field id 0x2504
struct CQuarnQbncBrokerUserOTPParamField {
  char BrokerID[11];
  char UserID[16];
  // OTPVendorsID is two bytes; SerialNumber is 17 and AuthKey 41.
  char OTPVendorsID[2];
  char SerialNumber[17];
  char AuthKey[41];
  // LastDrift and LastSuccess are ints, and OTPType a single char.
  int LastDrift;
  int LastSuccess;
  char OTPType;
};

// field id 0x2507
struct CQuarnQbncCommRateModelField {
  char BrokerID[11];
  char CommModelID[13];
  // CommModelName and MarginModelName are 161 bytes each.
  char CommModelName[161];
};

// field id 0x2508
struct CQuarnQbncQryCommRateModelField {
  char BrokerID[11];
  char CommModelID[13];
};

// field id 0x250b
struct CQuarnQbncMarginModelField {
  char BrokerID[11];
  char MarginModelID[13];
  char MarginModelName[161];
};

// field id 0x250c
struct CQuarnQbncQryMarginModelField {
  char BrokerID[11];
  char MarginModelID[13];
};

// field id 0x2509
struct CQuarnQbncEWarrantOffsetField {
  // This record's id, 0x2509, follows 0x250b and 0x250c in the file.
  char TradingDay[9];
  char BrokerID[11];
  char InvestorID[13];
  char ExchangeID[9];
  char InstrumentID[31];
  char Direction;
  char HedgeFlag;
  char InvestUnitID[17];
  // Volume and CloseVolume are ints at the end of the record, after InvestUnitID.
  int Volume;
  int CloseVolume;
};

// field id 0x250a
struct CQuarnQbncQryEWarrantOffsetField {
  char BrokerID[11];
  char InvestorID[13];
  char ExchangeID[9];
  char InstrumentID[31];
  char InvestUnitID[17];
};

// field id 0x250d
struct CQuarnQbncQryInvestorProductGroupMarginField {
  char BrokerID[11];
  char InvestorID[13];
  char ProductGroupID[31];
  char HedgeFlag;
  char ExchangeID[9];
  char InvestUnitID[17];
};

// field id 0x250e
struct CQuarnQbncInvestorProductGroupMarginField {
  char ProductGroupID[31];
  char BrokerID[11];
  char InvestorID[13];
  char TradingDay[9];
  int SettlementID;
  // Money members here come in triples, the total first, then Long and Short, all doubles.
  double FrozenMargin;
  double LongFrozenMargin;
  double ShortFrozenMargin;
  double UseMargin;
  double LongUseMargin;
  double ShortUseMargin;
  double ExchMargin;
  double LongExchMargin;
  double ShortExchMargin;
  double CloseProfit;
  double FrozenCommission;
  double Commission;
  double FrozenCash;
  double CashIn;
  double PositionProfit;
  double OffsetAmount;
  double LongOffsetAmount;
  double ShortOffsetAmount;
  double ExchOffsetAmount;
  double LongExchOffsetAmount;
  double ShortExchOffsetAmount;
  char HedgeFlag;
  char ExchangeID[9];
  char InvestUnitID[17];
  char AccountID[13];
  char CurrencyID[4];
  // Six maintenance members end the record: total, long, short, then the Exch total, long and
  // short.
  double MaintenMargin;
  double LongMaintenMargin;
  double ShortMaintenMargin;
  double ExchMaintenMargin;
  double LongExchMaintenMargin;
  double ShortExchMaintenMargin;
};

// field id 0x250f
struct CQuarnQbncQueryCFMMCTradingAccountTokenField {
  char BrokerID[11];
  char InvestorID[13];
  char InvestUnitID[17];
};

// field id 0x2510
struct CQuarnQbncCFMMCTradingAccountTokenField {
  char BrokerID[11];
  char ParticipantID[11];
  char AccountID[13];
  // KeyID is an int; Token is 21 bytes.
  int KeyID;
  char Token[21];
  int RequestID;
  int FrontID;
  int SessionID;
};

// field id 0x2512
struct CQuarnQbncQryProductGroupField {
  char ProductID[31];
  char ExchangeID[9];
};

// field id 0x2513
struct CQuarnQbncProductGroupField {
  char ProductID[31];
  char ExchangeID[9];
  char ProductGroupID[31];
};

// field id 0x2801
struct CQuarnQbncReqOpenAccountField {
  // The first twelve members, TradeCode through SessionID, recur with the same types and order in
  // the open, cancel, transfer, query, sign and sync-key records.
  char TradeCode[7];
  char BankID[4];
  char BankBranchID[5];
  char BrokerID[11];
  char BrokerBranchID[31];
  char TradeDate[9];
  char TradeTime[9];
  char BankSerial[13];
  char TradingDay[9];
  // PlateSerial is an int inside the shared leading block.
  int PlateSerial;
  char LastFragment;
  int SessionID;
  char CustomerName[51];
  char IdCardType;
  char IdentifiedCardNo[51];
  // Gender is a single char and CountryCode 21 bytes.
  char Gender;
  char CountryCode[21];
  char CustType;
  char Address[101];
  char ZipCode[7];
  char Telephone[41];
  char MobilePhone[21];
  char Fax[41];
  char EMail[41];
  char MoneyAccountStatus;
  char BankAccount[41];
  // Spelled BankPassWord, distinct from Password below; both are 41 bytes.
  char BankPassWord[41];
  char AccountID[13];
  char Password[41];
  int InstallID;
  char VerifyCertNoFlag;
  char CurrencyID[4];
  char CashExchangeCode;
  char Digest[36];
  char BankAccType;
  char DeviceID[3];
  char BankSecuAccType;
  char BrokerIDByBank[33];
  char BankSecuAcc[41];
  char BankPwdFlag;
  char SecuPwdFlag;
  char OperNo[17];
  // TID is an int; here it precedes UserID and RequestID, whereas the transfer records put
  // RequestID before TID.
  int TID;
  char UserID[16];
  int RequestID;
};

// field id 0x2803
struct CQuarnQbncReqCancelAccountField {
  char TradeCode[7];
  char BankID[4];
  char BankBranchID[5];
  char BrokerID[11];
  char BrokerBranchID[31];
  char TradeDate[9];
  char TradeTime[9];
  char BankSerial[13];
  char TradingDay[9];
  int PlateSerial;
  char LastFragment;
  int SessionID;
  char CustomerName[51];
  char IdCardType;
  char IdentifiedCardNo[51];
  char Gender;
  char CountryCode[21];
  char CustType;
  char Address[101];
  char ZipCode[7];
  char Telephone[41];
  char MobilePhone[21];
  char Fax[41];
  char EMail[41];
  char MoneyAccountStatus;
  char BankAccount[41];
  char BankPassWord[41];
  char AccountID[13];
  char Password[41];
  int InstallID;
  char VerifyCertNoFlag;
  char CurrencyID[4];
  char CashExchangeCode;
  char Digest[36];
  char BankAccType;
  char DeviceID[3];
  char BankSecuAccType;
  char BrokerIDByBank[33];
  char BankSecuAcc[41];
  char BankPwdFlag;
  char SecuPwdFlag;
  char OperNo[17];
  int TID;
  char UserID[16];
  int RequestID;
};

// field id 0x2807
struct CQuarnQbncReqTransferField {
  // Shares the twelve-member leading block of the bank records, followed by customer, account and
  // amount members.
  char TradeCode[7];
  char BankID[4];
  char BankBranchID[5];
  char BrokerID[11];
  char BrokerBranchID[31];
  char TradeDate[9];
  char TradeTime[9];
  char BankSerial[13];
  char TradingDay[9];
  int PlateSerial;
  char LastFragment;
  int SessionID;
  char CustomerName[51];
  char IdCardType;
  char IdentifiedCardNo[51];
  char CustType;
  char BankAccount[41];
  char BankPassWord[41];
  char AccountID[13];
  char Password[41];
  // InstallID comes before FutureSerial here; the query-account records put FutureSerial first.
  int InstallID;
  int FutureSerial;
  char UserID[16];
  char VerifyCertNoFlag;
  char CurrencyID[4];
  // TradeAmount and FutureFetchAmount are doubles, and so are CustFee and BrokerFee, with the
  // single-char FeePayFlag between the two pairs.
  double TradeAmount;
  double FutureFetchAmount;
  char FeePayFlag;
  double CustFee;
  double BrokerFee;
  // Message is 129 bytes, the size used in the sync-key record.
  char Message[129];
  char Digest[36];
  char BankAccType;
  char DeviceID[3];
  char BankSecuAccType;
  char BrokerIDByBank[33];
  char BankSecuAcc[41];
  char BankPwdFlag;
  char SecuPwdFlag;
  char OperNo[17];
  int RequestID;
  int TID;
  char TransferStatus;
};

// field id 0x2808
struct CQuarnQbncRspTransferField {
  // All members of CQuarnQbncReqTransferField in the same order, followed by ErrorID and ErrorMsg.
  char TradeCode[7];
  char BankID[4];
  char BankBranchID[5];
  char BrokerID[11];
  char BrokerBranchID[31];
  char TradeDate[9];
  char TradeTime[9];
  char BankSerial[13];
  char TradingDay[9];
  int PlateSerial;
  char LastFragment;
  int SessionID;
  char CustomerName[51];
  char IdCardType;
  char IdentifiedCardNo[51];
  char CustType;
  char BankAccount[41];
  char BankPassWord[41];
  char AccountID[13];
  char Password[41];
  int InstallID;
  int FutureSerial;
  char UserID[16];
  char VerifyCertNoFlag;
  char CurrencyID[4];
  double TradeAmount;
  double FutureFetchAmount;
  char FeePayFlag;
  double CustFee;
  double BrokerFee;
  char Message[129];
  char Digest[36];
  char BankAccType;
  char DeviceID[3];
  char BankSecuAccType;
  char BrokerIDByBank[33];
  char BankSecuAcc[41];
  char BankPwdFlag;
  char SecuPwdFlag;
  char OperNo[17];
  int RequestID;
  int TID;
  char TransferStatus;
  int ErrorID;
  char ErrorMsg[81];
};

// field id 0x280f
struct CQuarnQbncReqRepealField {
  // Seven repeal members lead, then the members of CQuarnQbncReqTransferField in the same order.
  int RepealTimeInterval;
  int RepealedTimes;
  char BankRepealFlag;
  char BrokerRepealFlag;
  // PlateRepealSerial and FutureRepealSerial are ints, with the 13-byte BankRepealSerial between
  // them.
  int PlateRepealSerial;
  char BankRepealSerial[13];
  int FutureRepealSerial;
  char TradeCode[7];
  char BankID[4];
  char BankBranchID[5];
  char BrokerID[11];
  char BrokerBranchID[31];
  char TradeDate[9];
  char TradeTime[9];
  char BankSerial[13];
  char TradingDay[9];
  int PlateSerial;
  char LastFragment;
  int SessionID;
  char CustomerName[51];
  char IdCardType;
  char IdentifiedCardNo[51];
  char CustType;
  char BankAccount[41];
  char BankPassWord[41];
  char AccountID[13];
  char Password[41];
  int InstallID;
  int FutureSerial;
  char UserID[16];
  char VerifyCertNoFlag;
  char CurrencyID[4];
  double TradeAmount;
  double FutureFetchAmount;
  char FeePayFlag;
  double CustFee;
  double BrokerFee;
  char Message[129];
  char Digest[36];
  char BankAccType;
  char DeviceID[3];
  char BankSecuAccType;
  char BrokerIDByBank[33];
  char BankSecuAcc[41];
  char BankPwdFlag;
  char SecuPwdFlag;
  char OperNo[17];
  int RequestID;
  int TID;
  char TransferStatus;
};

// field id 0x2810
struct CQuarnQbncRspRepealField {
  // All members of CQuarnQbncReqRepealField in the same order, followed by ErrorID and ErrorMsg.
  int RepealTimeInterval;
  int RepealedTimes;
  char BankRepealFlag;
  char BrokerRepealFlag;
  int PlateRepealSerial;
  char BankRepealSerial[13];
  int FutureRepealSerial;
  char TradeCode[7];
  char BankID[4];
  char BankBranchID[5];
  char BrokerID[11];
  char BrokerBranchID[31];
  char TradeDate[9];
  char TradeTime[9];
  char BankSerial[13];
  char TradingDay[9];
  int PlateSerial;
  char LastFragment;
  int SessionID;
  char CustomerName[51];
  char IdCardType;
  char IdentifiedCardNo[51];
  char CustType;
  char BankAccount[41];
  char BankPassWord[41];
  char AccountID[13];
  char Password[41];
  int InstallID;
  int FutureSerial;
  char UserID[16];
  char VerifyCertNoFlag;
  char CurrencyID[4];
  double TradeAmount;
  double FutureFetchAmount;
  char FeePayFlag;
  double CustFee;
  double BrokerFee;
  char Message[129];
  char Digest[36];
  char BankAccType;
  char DeviceID[3];
  char BankSecuAccType;
  char BrokerIDByBank[33];
  char BankSecuAcc[41];
  char BankPwdFlag;
  char SecuPwdFlag;
  char OperNo[17];
  int RequestID;
  int TID;
  char TransferStatus;
  int ErrorID;
  char ErrorMsg[81];
};

// field id 0x2819
struct CQuarnQbncReqQueryAccountField {
  char TradeCode[7];
  char BankID[4];
  char BankBranchID[5];
  char BrokerID[11];
  char BrokerBranchID[31];
  char TradeDate[9];
  char TradeTime[9];
  char BankSerial[13];
  char TradingDay[9];
  int PlateSerial;
  char LastFragment;
  int SessionID;
  char CustomerName[51];
  char IdCardType;
  char IdentifiedCardNo[51];
  char CustType;
  char BankAccount[41];
  char BankPassWord[41];
  char AccountID[13];
  char Password[41];
  // FutureSerial precedes InstallID here, the reverse of the transfer records.
  int FutureSerial;
  int InstallID;
  char UserID[16];
  char VerifyCertNoFlag;
  char CurrencyID[4];
  char Digest[36];
  char BankAccType;
  char DeviceID[3];
  char BankSecuAccType;
  char BrokerIDByBank[33];
  char BankSecuAcc[41];
  char BankPwdFlag;
  char SecuPwdFlag;
  char OperNo[17];
  int RequestID;
  int TID;
};

// field id 0x2823
struct CQuarnQbncFutureSignIOField {
  char TradeCode[7];
  char BankID[4];
  char BankBranchID[5];
  char BrokerID[11];
  char BrokerBranchID[31];
  char TradeDate[9];
  char TradeTime[9];
  char BankSerial[13];
  char TradingDay[9];
  int PlateSerial;
  char LastFragment;
  int SessionID;
  // After the shared leading block, InstallID and UserID come directly, without customer or
  // account members.
  int InstallID;
  char UserID[16];
  char Digest[36];
  char CurrencyID[4];
  char DeviceID[3];
  char BrokerIDByBank[33];
  char OperNo[17];
  int RequestID;
  int TID;
};

// field id 0x3008
struct CQuarnQbncReqSyncKeyField {
  char TradeCode[7];
  char BankID[4];
  char BankBranchID[5];
  char BrokerID[11];
  char BrokerBranchID[31];
  char TradeDate[9];
  char TradeTime[9];
  char BankSerial[13];
  char TradingDay[9];
  int PlateSerial;
  char LastFragment;
  int SessionID;
  int InstallID;
  char UserID[16];
  // Message is 129 bytes, as in the transfer records.
  char Message[129];
  char DeviceID[3];
  char BrokerIDByBank[33];
  char OperNo[17];
  int RequestID;
  int TID;
};

// field id 0x300b
struct CQuarnQbncNotifyQueryAccountField {
  // All members of CQuarnQbncReqQueryAccountField in the same order, followed by BankUseAmount,
  // BankFetchAmount, ErrorID and ErrorMsg.
  char TradeCode[7];
  char BankID[4];
  char BankBranchID[5];
  char BrokerID[11];
  char BrokerBranchID[31];
  char TradeDate[9];
  char TradeTime[9];
  char BankSerial[13];
  char TradingDay[9];
  int PlateSerial;
  char LastFragment;
  int SessionID;
  char CustomerName[51];
  char IdCardType;
  char IdentifiedCardNo[51];
  char CustType;
  char BankAccount[41];
  char BankPassWord[41];
  char AccountID[13];
  char Password[41];
  int FutureSerial;
  int InstallID;
  char UserID[16];
  char VerifyCertNoFlag;
  char CurrencyID[4];
  char Digest[36];
  char BankAccType;
  char DeviceID[3];
  char BankSecuAccType;
  char BrokerIDByBank[33];
  char BankSecuAcc[41];
  char BankPwdFlag;
  char SecuPwdFlag;
  char OperNo[17];
  int RequestID;
  int TID;
  // BankUseAmount and BankFetchAmount are doubles.
  double BankUseAmount;
  double BankFetchAmount;
  int ErrorID;
  char ErrorMsg[81];
};

// field id 0x300c
struct CQuarnQbncTransferSerialField {
  // PlateSerial comes first here and the dates come before TradeCode, so this record does not
  // share the leading block of the other bank records.
  int PlateSerial;
  char TradeDate[9];
  char TradingDay[9];
  char TradeTime[9];
  char TradeCode[7];
  int SessionID;
  char BankID[4];
  char BankBranchID[5];
  char BankAccType;
  char BankAccount[41];
  char BankSerial[13];
  char BrokerID[11];
  char BrokerBranchID[31];
  // FutureAccType is a single char.
  char FutureAccType;
  char AccountID[13];
  char InvestorID[13];
  int FutureSerial;
  char IdCardType;
  char IdentifiedCardNo[51];
  char CurrencyID[4];
  double TradeAmount;
  double CustFee;
  double BrokerFee;
  char AvailabilityFlag;
  // OperatorCode is 17 bytes, the size of OperNo in the other bank records.
  char OperatorCode[17];
  char BankNewAccount[41];
  int ErrorID;
  char ErrorMsg[81];
};

// field id 0x300d
struct CQuarnQbncQryTransferSerialField {
  char BrokerID[11];
  char AccountID[13];
  char BankID[4];
  char CurrencyID[4];
};

// field id 0x3011
struct CQuarnQbncQryAccountregisterField {
  // The record name is spelled with a lowercase r, as is CQuarnQbncAccountregisterField.
  char BrokerID[11];
  char AccountID[13];
  char BankID[4];
  char BankBranchID[5];
  char CurrencyID[4];
};

// field id 0x3012
struct CQuarnQbncAccountregisterField {
  // Named TradeDay here, not TradingDay, though also nine bytes.
  char TradeDay[9];
  char BankID[4];
  char BankBranchID[5];
  char BankAccount[41];
  char BrokerID[11];
  char BrokerBranchID[31];
  char AccountID[13];
  char IdCardType;
  char IdentifiedCardNo[51];
  char CustomerName[51];
  char CurrencyID[4];
  // OpenOrDestroy is a single char; RegDate and OutDate are nine-byte texts.
  char OpenOrDestroy;
  char RegDate[9];
  char OutDate[9];
  int TID;
  char CustType;
  char BankAccType;
};

// field id 0x3013
struct CQuarnQbncOpenAccountField {
  // All members of CQuarnQbncReqOpenAccountField in the same order, followed by ErrorID and
  // ErrorMsg.
  char TradeCode[7];
  char BankID[4];
  char BankBranchID[5];
  char BrokerID[11];
  char BrokerBranchID[31];
  char TradeDate[9];
  char TradeTime[9];
  char BankSerial[13];
  char TradingDay[9];
  int PlateSerial;
  char LastFragment;
  int SessionID;
  char CustomerName[51];
  char IdCardType;
  char IdentifiedCardNo[51];
  char Gender;
  char CountryCode[21];
  char CustType;
  char Address[101];
  char ZipCode[7];
  char Telephone[41];
  char MobilePhone[21];
  char Fax[41];
  char EMail[41];
  char MoneyAccountStatus;
  char BankAccount[41];
  char BankPassWord[41];
  char AccountID[13];
  char Password[41];
  int InstallID;
  char VerifyCertNoFlag;
  char CurrencyID[4];
  char CashExchangeCode;
  char Digest[36];
  char BankAccType;
  char DeviceID[3];
  char BankSecuAccType;
  char BrokerIDByBank[33];
  char BankSecuAcc[41];
  char BankPwdFlag;
  char SecuPwdFlag;
  char OperNo[17];
  int TID;
  char UserID[16];
  int RequestID;
  int ErrorID;
  char ErrorMsg[81];
};

// field id 0x3014
struct CQuarnQbncCancelAccountField {
  // All members of CQuarnQbncReqCancelAccountField in the same order, followed by ErrorID and
  // ErrorMsg.
  char TradeCode[7];
  char BankID[4];
  char BankBranchID[5];
  char BrokerID[11];
  char BrokerBranchID[31];
  char TradeDate[9];
  char TradeTime[9];
  char BankSerial[13];
  char TradingDay[9];
  int PlateSerial;
  char LastFragment;
  int SessionID;
  char CustomerName[51];
  char IdCardType;
  char IdentifiedCardNo[51];
  char Gender;
  char CountryCode[21];
  char CustType;
  char Address[101];
  char ZipCode[7];
  char Telephone[41];
  char MobilePhone[21];
  char Fax[41];
  char EMail[41];
  char MoneyAccountStatus;
  char BankAccount[41];
  char BankPassWord[41];
  char AccountID[13];
  char Password[41];
  int InstallID;
  char VerifyCertNoFlag;
  char CurrencyID[4];
  char CashExchangeCode;
  char Digest[36];
  char BankAccType;
  char DeviceID[3];
  char BankSecuAccType;
  char BrokerIDByBank[33];
  char BankSecuAcc[41];
  char BankPwdFlag;
  char SecuPwdFlag;
  char OperNo[17];
  int TID;
  char UserID[16];
  int RequestID;
  int ErrorID;
  char ErrorMsg[81];
};

// field id 0x3018
struct CQuarnQbncAccountOwnerShipField {
  char BrokerID[11];
  char AccountID[13];
  char CurrencyID[4];
  char AccountOwner[13];
  // AccountOwnerMode is a single char and IsActive an int.
  char AccountOwnerMode;
  int IsActive;
};

// field id 0x3019
struct CQuarnQbncAuthenticationCodeField {
  char BrokerID[11];
  char UserProductInfo[11];
  char AuthCode[17];
  // PreAuthCode is 17 bytes, the same as AuthCode.
  char PreAuthCode[17];
};

// field id 0x301a
struct CQuarnQbncDepartmentField {
  char BrokerID[11];
  char DepartmentID[13];
  char DepartmentName[81];
};

// field id 0x301b
struct CQuarnQbncDepartmentUserField {
  char BrokerID[11];
  char UserID[16];
  char InvestorRange;
  char InvestorID[13];
  char InvestUnitID[17];
};

// field id 0x301c
struct CQuarnQbncInvestorDepartmentFlatField {
  char BrokerID[11];
  char InvestorID[13];
  char DepartmentID[13];
  char InvestUnitID[17];
};

// field id 0x301d
struct CQuarnQbncTradeParamField {
  char BrokerID[11];
  // TradeParamID is a single char; TradeParamValue, at 256 bytes, is larger than any other text
  // member except the 501-byte contents.
  char TradeParamID;
  char TradeParamValue[256];
  char Memo[161];
};

// field id 0x301e
struct CQuarnQbncAppInfoField {
  // AppName is 41 bytes, as in the trader-offer records.
  char AppName[41];
  char ExchangeID[9];
  char AppType;
};

// field id 0x301f
struct CQuarnQbncAppUserField {
  char AppName[41];
  // RunID is a short, as in the trader-offer records.
  short RunID;
  char Password[41];
  char IPAddress[16];
};

// field id 0x3020
struct CQuarnQbncDRIdentityField {
  // DRIdentityID is an int, and DRIdentityName 65 bytes; IsMain is an int.
  int DRIdentityID;
  char DRIdentityName[65];
  int IsMain;
};

// field id 0x3021
struct CQuarnQbncCurrDRIdentityField {
  // A single int, the same type as DRIdentityID in the other records.
  int DRIdentityID;
};

// field id 0x4010
struct CQuarnQbncUserRightAssignField {
  char BrokerID[11];
  char UserID[16];
  int DRIdentityID;
};

// field id 0x4011
struct CQuarnQbncBrokerRightAssignField {
  char BrokerID[11];
  int DRIdentityID;
  // Tradeable is an int.
  int Tradeable;
};

// field id 0x4013
struct CQuarnQbncLumoUserInfoField {
  char BrokerID[11];
  char UserID[16];
  // LoginMode is a single char.
  char LoginMode;
};

// field id 0x4015
struct CQuarnQbncLoginForbiddenUserField {
  char BrokerID[11];
  char UserID[16];
  char IPAddress[16];
};

// field id 0x4016
struct CQuarnQbncQryLoginForbiddenUserField {
  char BrokerID[11];
  char UserID[16];
};

// field id 0x4018
struct CQuarnQbncTradingAccountReserveField {
  char BrokerID[11];
  char AccountID[13];
  // Reserve is a double, with the same name and type as Reserve in CQuarnQbncTradingAccountField.
  double Reserve;
  char CurrencyID[4];
};

// field id 0x5000
struct CQuarnQbncQryBaseCurrencyAccountField {
  char BrokerID[11];
  char AccountID[13];
};

// field id 0x5001
struct CQuarnQbncBaseCurrencyAccountField {
  char BrokerID[11];
  char AccountID[13];
  char CurrencyID[4];
};

// field id 0x5002
struct CQuarnQbncQryInvestorPositionLimitField {
  char BrokerID[11];
  char InvestorID[13];
  char ExchangeID[9];
  char InvestUnitID[17];
};

// field id 0x5003
struct CQuarnQbncInvestorPositionLimitField {
  char BrokerID[11];
  // ExchangeID comes before InvestorID here, unlike in the matching query record.
  char ExchangeID[9];
  char InvestorID[13];
  char InvestUnitID[17];
  char ProductID[31];
  // SingleOrderMaxVolume and PositionLimit are ints.
  int SingleOrderMaxVolume;
  int PositionLimit;
};

// field id 0x4033
struct CQuarnQbncCmplDepthMarketDataField {
  // The members follow CQuarnQbncDepthMarketDataField in name and order through AskVolume10, and
  // each price is a long long here where that record has a double; the record's id, 0x4033,
  // follows 0x5003 in the file.
  char TradingDay[9];
  char InstrumentID[31];
  char ExchangeID[9];
  char ExchangeInstID[31];
  // Scaled integer price; converting it to the double of the other market-data record needs a
  // scale that this record does not name.
  long long LastPrice;
  long long PreSettlementPrice;
  long long PreClosePrice;
  // PreOpenInterest, Turnover, OpenInterest, PreDelta and CurrDelta stay doubles here, so only the
  // price members change type between the two records.
  double PreOpenInterest;
  long long OpenPrice;
  long long HighestPrice;
  long long LowestPrice;
  // Volume stays an int, as in the double-priced record.
  int Volume;
  double Turnover;
  double OpenInterest;
  long long ClosePrice;
  long long SettlementPrice;
  long long UpperLimitPrice;
  long long LowerLimitPrice;
  double PreDelta;
  double CurrDelta;
  char UpdateTime[9];
  // UpdateMillisec is an int beside the nine-byte UpdateTime.
  int UpdateMillisec;
  // The ten levels keep the pattern of long long price then int volume, bid then ask; with
  // eight-byte alignment of long long, each int is followed by four padding bytes.
  long long BidPrice1;
  int BidVolume1;
  long long AskPrice1;
  int AskVolume1;
  long long BidPrice2;
  int BidVolume2;
  long long AskPrice2;
  int AskVolume2;
  long long BidPrice3;
  int BidVolume3;
  long long AskPrice3;
  int AskVolume3;
  long long BidPrice4;
  int BidVolume4;
  long long AskPrice4;
  int AskVolume4;
  long long BidPrice5;
  int BidVolume5;
  long long AskPrice5;
  int AskVolume5;
  // AveragePrice is a long long and, with ActionDay, again interrupts the levels between 5 and 6.
  long long AveragePrice;
  char ActionDay[9];
  long long BidPrice6;
  int BidVolume6;
  long long AskPrice6;
  int AskVolume6;
  long long BidPrice7;
  int BidVolume7;
  long long AskPrice7;
  int AskVolume7;
  long long BidPrice8;
  int BidVolume8;
  long long AskPrice8;
  int AskVolume8;
  long long BidPrice9;
  int BidVolume9;
  long long AskPrice9;
  int AskVolume9;
  long long BidPrice10;
  int BidVolume10;
  long long AskPrice10;
  int AskVolume10;
  // Two implied levels follow level 10, each an ImplBid price and volume then an ImplAsk price and
  // volume, with the same types as the plain levels.
  long long ImplBidPrice1;
  int ImplBidVolume1;
  long long ImplAskPrice1;
  int ImplAskVolume1;
  long long ImplBidPrice2;
  int ImplBidVolume2;
  long long ImplAskPrice2;
  int ImplAskVolume2;
  // DisplayFactor and SwitchFactor are doubles, and BookDepth and ImpliedDepth ints, as at the end
  // of CQuarnQbncInstrumentField.
  double DisplayFactor;
  double SwitchFactor;
  int BookDepth;
  int ImpliedDepth;
  // MDSequenceNum and RptSeq end this record, as they end CQuarnQbncDepthMarketDataField.
  int MDSequenceNum;
  int RptSeq;
};

}  // namespace ZVKGlobal

#endif
