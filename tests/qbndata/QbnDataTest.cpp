// The record registry against the registry table, row by row, and against the
// totals and limits the dictionary states for all records.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "qbndata/QbnData.h"

namespace {

// Expected values for one registry descriptor. row is the 1-based position, checked against the
// loop index so that a dropped or doubled table row shows up by its number.
struct TRegistryRow {
  int row;
  const char* name;
  unsigned short fieldId;
  int streamSize;
  int memberCount;
};

// Row, record, field id, stream size and member count of every record, in
// declaration order.
const TRegistryRow kRegistry[] = {
    {1, "CQBNDisseminationField", 0x1001, 6, 2},
    {2, "CQBNReqUserLoginField", 0x1002, 225, 12},
    {3, "CQBNRspUserLoginField", 0x1003, 162, 15},
    {4, "CQBNUserLogoutField", 0x1004, 27, 2},
    {5, "CQBNForceUserLogoutField", 0x1005, 27, 2},
    {6, "CQBNReqAuthenticateField", 0x1010, 55, 4},
    {7, "CQBNRspAuthenticateField", 0x1011, 38, 3},
    {8, "CQBNAuthenticationInfoField", 0x1012, 172, 6},
    {9, "CQBNRspInfoField", 0x0000, 85, 2},
    {10, "CQBNExchangeField", 0x0001, 71, 3},
    {11, "CQBNProductField", 0x0002, 154, 19},
    {12, "CQBNInstrumentField", 0x0003, 319, 38},
    {13, "CQBNBrokerField", 0x0004, 105, 4},
    {14, "CQBNTraderField", 0x0005, 111, 7},
    {15, "CQBNInvestorField", 0x0006, 392, 13},
    {16, "CQBNTradingCodeField", 0x0007, 66, 7},
    {17, "CQBNPartBrokerField", 0x0008, 36, 5},
    {18, "CQBNSuperUserField", 0x0009, 142, 4},
    {19, "CQBNSuperUserFunctionField", 0x000a, 17, 2},
    {20, "CQBNInvestorGroupField", 0x000b, 65, 3},
    {21, "CQBNTradingAccountField", 0x000c, 416, 49},
    {22, "CQBNInvestorPositionField", 0x000d, 356, 48},
    {23, "CQBNInstrumentMarginRateField", 0x000e, 151, 16},
    {24, "CQBNInstrumentCommissionRateField", 0x000f, 131, 13},
    {25, "CQBNDepthMarketDataField", 0x0012, 482, 66},
    {26, "CQBNInstrumentTradingRightField", 0x0013, 83, 7},
    {27, "CQBNBrokerUserField", 0x0014, 117, 6},
    {28, "CQBNBrokerUserPasswordField", 0x0015, 77, 4},
    {29, "CQBNBrokerUserFunctionField", 0x0016, 28, 3},
    {30, "CQBNInvestUnitField", 0x0017, 178, 9},
    {31, "CQBNTraderOfferField", 0x0018, 256, 22},
    {32, "CQBNInvestorSettlementInfoField", 0x001b, 559, 7},
    {33, "CQBNExchangeMarginRateField", 0x0021, 116, 12},
    {34, "CQBNExchangeRateField", 0x0023, 44, 6},
    {35, "CQBNSettlementRefField", 0x0100, 13, 2},
    {36, "CQBNCurrentTimeField", 0x0201, 31, 4},
    {37, "CQBNCommPhaseField", 0x0202, 32, 3},
    {38, "CQBNLoginInfoField", 0x0301, 341, 22},
    {39, "CQBNLogoutAllField", 0x0302, 49, 3},
    {40, "CQBNUserPasswordUpdateField", 0x0304, 109, 4},
    {41, "CQBNInputOrderField", 0x0400, 224, 28},
    {42, "CQBNOrderField", 0x0401, 589, 60},
    {43, "CQBNExchangeOrderField", 0x0402, 332, 44},
    {44, "CQBNExchangeOrderInsertErrorField", 0x0403, 143, 7},
    {45, "CQBNInputOrderActionField", 0x0404, 168, 16},
    {46, "CQBNOrderActionField", 0x0405, 362, 27},
    {47, "CQBNExchangeOrderActionField", 0x0406, 214, 21},
    {48, "CQBNExchangeOrderActionErrorField", 0x0407, 199, 14},
    {49, "CQBNExchangeTradeField", 0x0408, 210, 21},
    {50, "CQBNTradeField", 0x0409, 346, 33},
    {51, "CQBNUserSessionField", 0x040a, 165, 15},
    {52, "CQBNQueryMaxOrderVolumeField", 0x040e, 88, 9},
    {53, "CQBNInvestorSettlementInfoConfirmField", 0x040f, 72, 7},
    {54, "CQBNSyncDepositField", 0x0500, 48, 6},
    {55, "CQBNSyncFundMortgageField", 0x0501, 61, 7},
    {56, "CQBNQryOrderField", 0x0700, 120, 8},
    {57, "CQBNQryTradeField", 0x0701, 120, 8},
    {58, "CQBNQryInvestorPositionField", 0x0702, 81, 5},
    {59, "CQBNQryTradingAccountField", 0x0703, 28, 3},
    {60, "CQBNQryInvestorField", 0x0704, 24, 2},
    {61, "CQBNQryTradingCodeField", 0x0705, 62, 6},
    {62, "CQBNQryInvestorGroupField", 0x0706, 11, 1},
    {63, "CQBNQryInstrumentMarginRateField", 0x0707, 82, 6},
    {64, "CQBNQryInstrumentCommissionRateField", 0x0708, 81, 5},
    {65, "CQBNQryInstrumentTradingRightField", 0x0709, 81, 5},
    {66, "CQBNQryBrokerField", 0x070a, 11, 1},
    {67, "CQBNQryTraderField", 0x070b, 52, 4},
    {68, "CQBNQrySuperUserFunctionField", 0x070d, 16, 1},
    {69, "CQBNQryUserSessionField", 0x070e, 35, 4},
    {70, "CQBNQryPartBrokerField", 0x070f, 31, 3},
    {71, "CQBNQryExchangeOrderField", 0x0711, 83, 5},
    {72, "CQBNQryOrderActionField", 0x0712, 64, 4},
    {73, "CQBNQryExchangeOrderActionField", 0x0713, 52, 4},
    {74, "CQBNQrySuperUserField", 0x0714, 16, 1},
    {75, "CQBNQryExchangeField", 0x0715, 9, 1},
    {76, "CQBNQryProductField", 0x0716, 50, 4},
    {77, "CQBNQryInstrumentField", 0x0717, 111, 5},
    {78, "CQBNQryDepthMarketDataField", 0x0718, 40, 2},
    {79, "CQBNQryBrokerUserField", 0x0719, 27, 2},
    {80, "CQBNQryBrokerUserFunctionField", 0x071a, 27, 2},
    {81, "CQBNQryInvestUnitField", 0x071b, 41, 3},
    {82, "CQBNQryTraderOfferField", 0x071c, 52, 4},
    {83, "CQBNQrySyncDepositField", 0x071d, 19, 2},
    {84, "CQBNQryInvestorSettlementInfoField", 0x070c, 33, 3},
    {85, "CQBNQryExchangeMarginRateField", 0x071e, 52, 4},
    {86, "CQBNQryExchangeRateField", 0x0720, 19, 3},
    {87, "CQBNQrySyncFundMortgageField", 0x0721, 19, 2},
    {88, "CQBNOptionInstrMiniMarginField", 0x0801, 95, 9},
    {89, "CQBNOptionInstrMarginAdjustField", 0x0803, 150, 15},
    {90, "CQBNOptionInstrCommRateField", 0x0804, 147, 15},
    {91, "CQBNOptionInstrTradeCostField", 0x0805, 122, 11},
    {92, "CQBNQryOptionInstrTradeCostField", 0x0806, 98, 8},
    {93, "CQBNQryOptionInstrCommRateField", 0x0807, 81, 5},
    {94, "CQBNIndexPriceField", 0x0809, 59, 4},
    {95, "CQBNInputExecOrderField", 0x080a, 173, 19},
    {96, "CQBNInputExecOrderActionField", 0x080b, 148, 13},
    {97, "CQBNExecOrderField", 0x080c, 455, 41},
    {98, "CQBNExecOrderActionField", 0x080d, 343, 25},
    {99, "CQBNQryExecOrderField", 0x080e, 103, 7},
    {100, "CQBNExchangeExecOrderField", 0x080f, 217, 27},
    {101, "CQBNQryExchangeExecOrderField", 0x0810, 83, 5},
    {102, "CQBNQryExecOrderActionField", 0x0811, 50, 4},
    {103, "CQBNExchangeExecOrderActionField", 0x0812, 161, 15},
    {104, "CQBNQryExchangeExecOrderActionField", 0x0813, 52, 4},
    {105, "CQBNErrExecOrderField", 0x0814, 258, 21},
    {106, "CQBNQryErrExecOrderField", 0x0815, 50, 4},
    {107, "CQBNErrExecOrderActionField", 0x0816, 233, 15},
    {108, "CQBNQryErrExecOrderActionField", 0x0817, 50, 4},
    {109, "CQBNOptionInstrTradingRightField", 0x0818, 84, 8},
    {110, "CQBNQryOptionInstrTradingRightField", 0x0819, 82, 6},
    {111, "CQBNInputForQuoteField", 0x081a, 121, 8},
    {112, "CQBNForQuoteField", 0x081b, 329, 21},
    {113, "CQBNQryForQuoteField", 0x081c, 99, 7},
    {114, "CQBNExchangeForQuoteField", 0x081d, 136, 11},
    {115, "CQBNQryExchangeForQuoteField", 0x081e, 83, 5},
    {116, "CQBNInputQuoteField", 0x081f, 221, 21},
    {117, "CQBNInputQuoteActionField", 0x0820, 159, 14},
    {118, "CQBNQuoteField", 0x0821, 562, 47},
    {119, "CQBNQuoteActionField", 0x0822, 342, 24},
    {120, "CQBNQryQuoteField", 0x0823, 120, 8},
    {121, "CQBNExchangeQuoteField", 0x0824, 298, 31},
    {122, "CQBNQryExchangeQuoteField", 0x0825, 83, 5},
    {123, "CQBNQryQuoteActionField", 0x0826, 50, 4},
    {124, "CQBNExchangeQuoteActionField", 0x0827, 160, 14},
    {125, "CQBNQryExchangeQuoteActionField", 0x0828, 52, 4},
    {126, "CQBNOptionInstrDeltaField", 0x0829, 90, 7},
    {127, "CQBNForQuoteRspField", 0x082a, 88, 6},
    {128, "CQBNStrikeOffsetField", 0x082b, 64, 5},
    {129, "CQBNQryStrikeOffsetField", 0x082c, 81, 5},
    {130, "CQBNInputBatchOrderActionField", 0x083a, 82, 9},
    {131, "CQBNBatchOrderActionField", 0x083b, 263, 19},
    {132, "CQBNExchangeBatchOrderActionField", 0x083c, 142, 12},
    {133, "CQBNQryBatchOrderActionField", 0x083d, 33, 3},
    {134, "CQBNCombInstrumentGuardField", 0x0850, 59, 4},
    {135, "CQBNQryCombInstrumentGuardField", 0x0851, 51, 3},
    {136, "CQBNInputCombActionField", 0x0852, 117, 11},
    {137, "CQBNCombActionField", 0x0853, 330, 26},
    {138, "CQBNQryCombActionField", 0x0854, 81, 5},
    {139, "CQBNExchangeCombActionField", 0x0855, 129, 16},
    {140, "CQBNQryExchangeCombActionField", 0x0856, 83, 5},
    {141, "CQBNProductExchRateField", 0x0857, 52, 4},
    {142, "CQBNQryProductExchRateField", 0x0858, 40, 2},
    {143, "CQBNQryForQuoteParamField", 0x0868, 51, 3},
    {144, "CQBNForQuoteParamField", 0x0869, 67, 5},
    {145, "CQBNOrderCommRateField", 0x0870, 99, 9},
    {146, "CQBNQryOrderCommRateField", 0x0871, 81, 5},
    {147, "CQBNMarketDataField", 0x2406, 226, 23},
    {148, "CQBNMarketDataSequenceField", 0x2425, 8, 2},
    {149, "CQBNMarketDataAveragePriceCmplField", 0x2426, 8, 1},
    {150, "CQBNMarketDataBaseCmplField", 0x2427, 41, 5},
    {151, "CQBNMarketDataStaticCmplField", 0x2428, 64, 8},
    {152, "CQBNMarketDataLastMatchCmplField", 0x2429, 28, 4},
    {153, "CQBNMarketDataUpdateTimeCmplField", 0x2430, 61, 6},
    {154, "CQBNMarketDataBaseField", 0x2431, 41, 5},
    {155, "CQBNMarketDataStaticField", 0x2432, 64, 8},
    {156, "CQBNMarketDataLastMatchField", 0x2433, 28, 4},
    {157, "CQBNMarketDataBestPriceField", 0x2434, 24, 4},
    {158, "CQBNMarketDataBid23Field", 0x2435, 24, 4},
    {159, "CQBNMarketDataAsk23Field", 0x2436, 24, 4},
    {160, "CQBNMarketDataBid45Field", 0x2437, 24, 4},
    {161, "CQBNMarketDataAsk45Field", 0x2438, 24, 4},
    {162, "CQBNMarketDataUpdateTimeField", 0x2439, 53, 4},
    {163, "CQBNMarketDataBid67Field", 0x243a, 24, 4},
    {164, "CQBNMarketDataAsk67Field", 0x243b, 24, 4},
    {165, "CQBNMarketDataBid89Field", 0x243c, 24, 4},
    {166, "CQBNMarketDataAsk89Field", 0x243d, 24, 4},
    {167, "CQBNMarketData10Field", 0x243e, 24, 4},
    {168, "CQBNMarketDataExchangeField", 0x2440, 9, 1},
    {169, "CQBNSpecificInstrumentField", 0x2441, 40, 2},
    {170, "CQBNInstrumentStatusField", 0x2442, 104, 9},
    {171, "CQBNQryInstrumentStatusField", 0x2443, 40, 2},
    {172, "CQBNPositionProfitAlgorithmField", 0x2445, 190, 5},
    {173, "CQBNQryTransferBankField", 0x2447, 9, 2},
    {174, "CQBNTransferBankField", 0x2448, 114, 4},
    {175, "CQBNQryInvestorPositionDetailField", 0x2450, 81, 5},
    {176, "CQBNInvestorPositionDetailField", 0x2451, 305, 32},
    {177, "CQBNTradingAccountPasswordField", 0x2452, 69, 4},
    {178, "CQBNMDTraderOfferField", 0x2453, 256, 22},
    {179, "CQBNQryMDTraderOfferField", 0x2454, 52, 4},
    {180, "CQBNQryNoticeField", 0x2455, 11, 1},
    {181, "CQBNNoticeField", 0x2456, 514, 3},
    {182, "CQBNUserRightField", 0x2457, 32, 4},
    {183, "CQBNQryInvestorSettlementInfoConfirmField", 0x2458, 41, 3},
    {184, "CQBNBrokerWithdrawAlgorithmField", 0x245a, 36, 9},
    {185, "CQBNTradingAccountPasswordUpdateField", 0x2460, 110, 5},
    {186, "CQBNQryCombinationLegField", 0x2461, 75, 4},
    {187, "CQBNQrySyncStatusField", 0x2462, 29, 3},
    {188, "CQBNCombinationLegField", 0x2463, 84, 7},
    {189, "CQBNSyncStatusField", 0x2464, 38, 6},
    {190, "CQBNQryLinkManField", 0x2465, 24, 2},
    {191, "CQBNLinkManField", 0x2466, 423, 12},
    {192, "CQBNQryBrokerUserEventField", 0x2467, 28, 3},
    {193, "CQBNBrokerUserEventField", 0x2468, 1145, 11},
    {194, "CQBNQryContractBankField", 0x2469, 20, 3},
    {195, "CQBNContractBankField", 0x2470, 121, 4},
    {196, "CQBNInvestorPositionCombineDetailField", 0x2472, 237, 22},
    {197, "CQBNPrePayOrderField", 0x2473, 324, 33},
    {198, "CQBNPrePayOrderActionField", 0x2474, 260, 20},
    {199, "CQBNQryPrePayOrderField", 0x2475, 81, 5},
    {200, "CQBNQryPrePayOrderActionField", 0x2476, 81, 5},
    {201, "CQBNRemovePrePayOrderField", 0x2477, 54, 4},
    {202, "CQBNRemovePrePayOrderActionField", 0x2478, 54, 4},
    {203, "CQBNAccountWithdrawAlgorithmField", 0x2479, 45, 6},
    {204, "CQBNQryInvestorPositionCombineDetailField", 0x2480, 81, 5},
    {205, "CQBNMarketDataAveragePriceField", 0x2481, 8, 1},
    {206, "CQBNVerifyInvestorPasswordField", 0x2482, 65, 3},
    {207, "CQBNUserIPField", 0x2483, 80, 5},
    {208, "CQBNTradingNoticeInfoField", 0x2484, 557, 7},
    {209, "CQBNTradingNoticeField", 0x2485, 574, 9},
    {210, "CQBNQryTradingNoticeField", 0x2486, 41, 3},
    {211, "CQBNQryErrOrderField", 0x2487, 50, 4},
    {212, "CQBNErrOrderField", 0x2488, 281, 27},
    {213, "CQBNErrorConditionalOrderField", 0x248a, 674, 62},
    {214, "CQBNQryErrOrderActionField", 0x2489, 50, 4},
    {215, "CQBNErrOrderActionField", 0x2490, 447, 29},
    {216, "CQBNQryExchangeSequenceField", 0x2491, 9, 1},
    {217, "CQBNExchangeSequenceField", 0x2492, 14, 3},
    {218, "CQBNQueryMaxOrderVolumeWithPriceField", 0x2493, 96, 10},
    {219, "CQBNQryBrokerTradingParamsField", 0x2494, 28, 3},
    {220, "CQBNBrokerTradingParamsField", 0x2495, 32, 7},
    {221, "CQBNQueryBrokerDepositField", 0x2498, 20, 2},
    {222, "CQBNBrokerDepositField", 0x2499, 112, 13},
    {223, "CQBNBrokerUserOTPParamField", 0x2504, 96, 8},
    {224, "CQBNManualSyncBrokerUserOTPField", 0x2506, 110, 5},
    {225, "CQBNCommRateModelField", 0x2507, 185, 3},
    {226, "CQBNQryCommRateModelField", 0x2508, 24, 2},
    {227, "CQBNMarginModelField", 0x250b, 185, 3},
    {228, "CQBNQryMarginModelField", 0x250c, 24, 2},
    {229, "CQBNEWarrantOffsetField", 0x2509, 100, 10},
    {230, "CQBNQryEWarrantOffsetField", 0x250a, 81, 5},
    {231, "CQBNQryInvestorProductGroupMarginField", 0x250d, 82, 6},
    {232, "CQBNInvestorProductGroupMarginField", 0x250e, 328, 37},
    {233, "CQBNQueryCFMMCTradingAccountTokenField", 0x250f, 41, 3},
    {234, "CQBNCFMMCTradingAccountTokenField", 0x2510, 72, 8},
    {235, "CQBNQryProductGroupField", 0x2512, 40, 2},
    {236, "CQBNProductGroupField", 0x2513, 71, 3},
    {237, "CQBNReqOpenAccountField", 0x2801, 790, 45},
    {238, "CQBNRspOpenAccountField", 0x2802, 875, 47},
    {239, "CQBNReqCancelAccountField", 0x2803, 790, 45},
    {240, "CQBNRspCancelAccountField", 0x2804, 875, 47},
    {241, "CQBNReqChangeAccountField", 0x2805, 793, 41},
    {242, "CQBNRspChangeAccountField", 0x2806, 878, 43},
    {243, "CQBNReqTransferField", 0x2807, 681, 43},
    {244, "CQBNRspTransferField", 0x2808, 766, 45},
    {245, "CQBNReqRepealField", 0x280f, 712, 50},
    {246, "CQBNRspRepealField", 0x2810, 797, 52},
    {247, "CQBNReqQueryAccountField", 0x2819, 518, 36},
    {248, "CQBNRspQueryAccountField", 0x281a, 534, 38},
    {249, "CQBNFutureSignIOField", 0x2823, 228, 21},
    {250, "CQBNRspFutureSignInField", 0x2824, 571, 25},
    {251, "CQBNReqFutureSignOutField", 0x2825, 228, 21},
    {252, "CQBNRspFutureSignOutField", 0x2826, 313, 23},
    {253, "CQBNReqSyncKeyField", 0x3008, 317, 20},
    {254, "CQBNRspSyncKeyField", 0x300a, 402, 22},
    {255, "CQBNNotifyQueryAccountField", 0x300b, 619, 40},
    {256, "CQBNTransferSerialField", 0x300c, 403, 28},
    {257, "CQBNQryTransferSerialField", 0x300d, 32, 4},
    {258, "CQBNNotifyFutureSignInField", 0x300e, 571, 25},
    {259, "CQBNNotifyFutureSignOutField", 0x300f, 313, 23},
    {260, "CQBNNotifySyncKeyField", 0x3010, 402, 22},
    {261, "CQBNQryAccountregisterField", 0x3011, 37, 5},
    {262, "CQBNAccountregisterField", 0x3012, 246, 17},
    {263, "CQBNOpenAccountField", 0x3013, 875, 47},
    {264, "CQBNCancelAccountField", 0x3014, 875, 47},
    {265, "CQBNChangeAccountField", 0x3015, 878, 43},
    {266, "CQBNAccountOwnerShipField", 0x3018, 46, 6},
    {267, "CQBNAuthenticationCodeField", 0x3019, 56, 4},
    {268, "CQBNDepartmentField", 0x301a, 105, 3},
    {269, "CQBNDepartmentUserField", 0x301b, 58, 5},
    {270, "CQBNInvestorDepartmentFlatField", 0x301c, 54, 4},
    {271, "CQBNTradeParamField", 0x301d, 429, 4},
    {272, "CQBNAppInfoField", 0x301e, 51, 3},
    {273, "CQBNAppUserField", 0x301f, 100, 4},
    {274, "CQBNDRIdentityField", 0x3020, 73, 3},
    {275, "CQBNCurrDRIdentityField", 0x3021, 4, 1},
    {276, "CQBNUserRightAssignField", 0x4010, 31, 3},
    {277, "CQBNBrokerRightAssignField", 0x4011, 19, 3},
    {278, "CQBNLumoUserInfoField", 0x4013, 28, 3},
    {279, "CQBNLoginForbiddenUserField", 0x4015, 43, 3},
    {280, "CQBNQryLoginForbiddenUserField", 0x4016, 27, 2},
    {281, "CQBNMulticastGroupInfoField", 0x4017, 36, 3},
    {282, "CQBNTradingAccountReserveField", 0x4018, 36, 4},
    {283, "CQBNBroadcastInfoField", 0x4019, 20, 2},
    {284, "CQBNQryBaseCurrencyAccountField", 0x5000, 24, 2},
    {285, "CQBNBaseCurrencyAccountField", 0x5001, 28, 3},
    {286, "CQBNQryInvestorPositionLimitField", 0x5002, 50, 4},
    {287, "CQBNInvestorPositionLimitField", 0x5003, 89, 7},
    {288, "CQBNMarketDataBestBidPriceField", 0x401a, 12, 2},
    {289, "CQBNMarketDataBestAskPriceField", 0x401b, 12, 2},
    {290, "CQBNMarketDataBid2Field", 0x401c, 12, 2},
    {291, "CQBNMarketDataAsk2Field", 0x401d, 12, 2},
    {292, "CQBNMarketDataBid3Field", 0x401e, 12, 2},
    {293, "CQBNMarketDataAsk3Field", 0x401f, 12, 2},
    {294, "CQBNMarketDataBid4Field", 0x4020, 12, 2},
    {295, "CQBNMarketDataAsk4Field", 0x4021, 12, 2},
    {296, "CQBNMarketDataBid5Field", 0x4022, 12, 2},
    {297, "CQBNMarketDataAsk5Field", 0x4023, 12, 2},
    {298, "CQBNMarketDataBid6Field", 0x4024, 12, 2},
    {299, "CQBNMarketDataAsk6Field", 0x4025, 12, 2},
    {300, "CQBNMarketDataBid7Field", 0x4026, 12, 2},
    {301, "CQBNMarketDataAsk7Field", 0x4027, 12, 2},
    {302, "CQBNMarketDataBid8Field", 0x4028, 12, 2},
    {303, "CQBNMarketDataAsk8Field", 0x4029, 12, 2},
    {304, "CQBNMarketDataBid9Field", 0x402a, 12, 2},
    {305, "CQBNMarketDataAsk9Field", 0x402b, 12, 2},
    {306, "CQBNMarketDataBid10Field", 0x402c, 12, 2},
    {307, "CQBNMarketDataAsk10Field", 0x402d, 12, 2},
    {308, "CQBNMarketDataImplBid1Field", 0x402e, 12, 2},
    {309, "CQBNMarketDataImplAsk1Field", 0x402f, 12, 2},
    {310, "CQBNMarketDataImplBid2Field", 0x4030, 12, 2},
    {311, "CQBNMarketDataImplAsk2Field", 0x4031, 12, 2},
    {312, "CQBNMarketDataFactorField", 0x4032, 24, 4},
    {313, "CQBNCmplDepthMarketDataField", 0x4033, 554, 78},
};

#include "qbndata/QbnNoMembers.h"
// Each record listed in QbnFields.def expands to a plus sign and its twin argument, so the
// constant expression starts at 0 and sums every record's twin value at compile time; QBN_END
// leaves nothing behind.
#define QBN_RECORD(name, fid, comment, twin, copy) +twin
#define QBN_END(name)
constexpr int kTwinCount = 0
#include "qbndata/QbnFields.def"
    ;
#include "qbndata/QbnUndef.h"
// The summed twin arguments must equal 229, checked at compile time, so a change to a record's
// twin flag or to the record list fails the build rather than a test.
static_assert(kTwinCount == 229, "229 records have a public twin");

// Alignment a member gets in the in-memory structure: char arrays may sit at any offset, and every
// other type sits at a multiple of its own size, so an 8-byte double lands on an offset divisible
// by 8.
int AlignmentOf(const TMemberDesc& m) { return m.nType == FT_CHAR_ARRAY ? 1 : m.nSize; }

// Byte width expected for each scalar type, with FT_SEQUENCE_NO counted as 8 bytes. Any other type
// gets -1, which the layout test never asks for because it skips char arrays.
int SizeOfType(int type) {
  switch (type) {
    case FT_SHORT: return 2;
    case FT_INT: case FT_FLOAT: return 4;
    case FT_INT64: case FT_DOUBLE: case FT_SEQUENCE_NO: return 8;
    default: return -1;
  }
}

// Compares descriptor i of the global registry with kRegistry[i] for name, field id, stream size
// and member count. The two count assertions stop the test before the loop if either side has
// other than 313 entries, so neither array is read past its end.
TEST(QbnRegistry, EveryRowInDeclarationOrder) {
  ASSERT_EQ(g_nQBNFieldDescribeCount, 313);
  ASSERT_EQ(sizeof(kRegistry) / sizeof(kRegistry[0]), 313u);
  for (int i = 0; i < 313; i++) {
    const TRegistryRow& row = kRegistry[i];
    const CFieldDescribe* d = g_QBNFieldDescribes[i];
    // SCOPED_TRACE labels any failure inside this iteration with the expected record name.
    SCOPED_TRACE(row.name);
    // row.row comes from the table itself, so this fails if a row was inserted or removed without
    // renumbering.
    EXPECT_EQ(row.row, i + 1);
    EXPECT_STREQ(d->Name, row.name);
    EXPECT_EQ(d->FieldID, row.fieldId);
    EXPECT_EQ(d->StreamSize, row.streamSize);
    EXPECT_EQ(d->MemberCount, row.memberCount);
  }
}

// Rebuilds each record's two layouts from its member table: in the stream, members follow one
// another with no padding; in the structure, each member is moved up to its alignment. E.g. a
// char[5] followed by an int gets stream offsets 0 and 5 but structure offsets 0 and 8, a stream
// size of 9 and a structure size of 12.
TEST(QbnRegistry, MembersPackInTheStreamAndAlignInTheStructure) {
  // Counts records whose structure has no padding at all.
  int noGap = 0;
  for (int i = 0; i < g_nQBNFieldDescribeCount; i++) {
    const CFieldDescribe* d = g_QBNFieldDescribes[i];
    SCOPED_TRACE(d->Name);
    // largest starts at 1, so a record made only of char arrays rounds its structure size to
    // itself.
    int stream = 0, structure = 0, largest = 1;
    for (int k = 0; k < d->MemberCount; k++) {
      const TMemberDesc& m = d->Members[k];
      // Char arrays take their width from the table, so only scalar members have their size tied
      // to their type.
      if (m.nType != FT_CHAR_ARRAY) {
        EXPECT_EQ(m.nSize, SizeOfType(m.nType)) << m.szName;
      }
      // Every member takes at least one byte, so offsets strictly increase.
      EXPECT_GT(m.nSize, 0) << m.szName;
      // Stream offsets run back to back from 0, so a member's stream offset equals the sum of the
      // widths before it.
      EXPECT_EQ(m.nStreamOffset, stream) << m.szName;
      int align = AlignmentOf(m);
      // Rounds the running offset up to the next multiple of align: offset 5 with align 4 gives (5
      // + 3) / 4 * 4 = 8, while 8 stays 8.
      structure = (structure + align - 1) / align * align;
      // The structure offset is the rounded running total, checked against the table's own value.
      EXPECT_EQ(m.nStructOffset, structure) << m.szName;
      // Both running totals advance by the same width; only the structure total picks up padding.
      stream += m.nSize;
      structure += m.nSize;
      if (align > largest) largest = align;
    }
    // The stream size is the plain sum of member widths.
    EXPECT_EQ(d->StreamSize, stream);
    // The structure is padded at its end to a multiple of its largest alignment, so arrays of it
    // keep every member aligned. E.g. 85 bytes whose largest member is a 4-byte int round up to
    // 88, the sizes later expected for CQBNRspInfoField.
    EXPECT_EQ(d->StructSize, (structure + largest - 1) / largest * largest);
    // Padding can only add bytes, never remove them.
    EXPECT_LE(d->StreamSize, d->StructSize);
    if (d->StreamSize == d->StructSize) noGap++;
    // Within the room of the descriptor.
    EXPECT_LE(d->MemberCount, 78);
    EXPECT_LE(strlen(d->Name), 41u);
    // Lengths are counted in bytes by strlen, so a comment in a multi-byte encoding uses more of
    // its room than its character count suggests; every comment must also be nonempty.
    EXPECT_LE(strlen(d->Comment), 51u);
    EXPECT_GT(strlen(d->Comment), 0u);
  }
  EXPECT_EQ(noGap, 137);
}

// Sums over every member of every record: distinct field ids, members per type, distinct member
// names and, per name, each type and width it appears with.
TEST(QbnRegistry, TotalsOverAllRecords) {
  // Indexed directly by nType, so type codes must lie in 0 to 6; the two ASSERTs below end the
  // test before an out-of-range code could write past the array.
  int byType[7] = {0};
  int total = 0;
  std::set<unsigned short> ids;
  std::set<std::string> names;
  // Keyed by member name. The inner set gathers every (type, width) pair the name takes across all
  // records, so a name with one notation leaves a set of size one.
  std::map<std::string, std::set<std::pair<int, int>>> notations;
  for (int i = 0; i < g_nQBNFieldDescribeCount; i++) {
    const CFieldDescribe* d = g_QBNFieldDescribes[i];
    ids.insert(d->FieldID);
    for (int k = 0; k < d->MemberCount; k++) {
      const TMemberDesc& m = d->Members[k];
      ASSERT_GE(m.nType, 0);
      ASSERT_LE(m.nType, 6);
      byType[m.nType]++;
      total++;
      names.insert(m.szName);
      EXPECT_LE(strlen(m.szName), 30u);
      notations[m.szName].insert({m.nType, m.nSize});
    }
  }
  // 313 distinct ids among 313 records means no two records share a field id, so a lookup by id
  // never has two descriptors to choose from.
  EXPECT_EQ(ids.size(), 313u);
  EXPECT_EQ(total, 3407);
  // The seven per-type counts add up to 2399 + 8 + 572 + 70 + 0 + 354 + 4 = 3407, the member
  // total, so every member falls in one of these types.
  EXPECT_EQ(byType[FT_CHAR_ARRAY], 2399);
  EXPECT_EQ(byType[FT_SHORT], 8);
  EXPECT_EQ(byType[FT_INT], 572);
  EXPECT_EQ(byType[FT_INT64], 70);
  EXPECT_EQ(byType[FT_FLOAT], 0);
  EXPECT_EQ(byType[FT_DOUBLE], 354);
  EXPECT_EQ(byType[FT_SEQUENCE_NO], 4);
  // The 3407 members carry 593 distinct names; names recurring across records are what the
  // notation checks below compare.
  EXPECT_EQ(names.size(), 593u);

  // One notation per name but for 31 price names, which are scaled integers
  // in the complete depth market data and its pieces and doubles elsewhere.
  std::set<std::string> twoNotations;
  // Collects the names seen with more than one type or width pair.
  for (const auto& n : notations) {
    if (n.second.size() > 1) twoNotations.insert(n.first);
  }
  std::set<std::string> prices = {"AveragePrice", "ClosePrice", "HighestPrice", "LastPrice",
                                  "LowerLimitPrice", "LowestPrice", "OpenPrice", "PreClosePrice",
                                  "PreSettlementPrice", "SettlementPrice", "UpperLimitPrice"};
  // 11 named prices plus AskPrice1 to AskPrice10 and BidPrice1 to BidPrice10 give the expected
  // names.
  for (int level = 1; level <= 10; level++) {
    prices.insert("AskPrice" + std::to_string(level));
    prices.insert("BidPrice" + std::to_string(level));
  }
  // Set equality fails both when a price name has lost its second notation and when any other name
  // has picked one up.
  EXPECT_EQ(twoNotations, prices);
  for (const auto& p : prices) {
    // Each of these names must appear both as an 8-byte FT_INT64 and as an 8-byte FT_DOUBLE, with
    // no third notation.
    EXPECT_EQ(notations[p], (std::set<std::pair<int, int>>{{FT_INT64, 8}, {FT_DOUBLE, 8}})) << p;
  }
  // The four FT_SEQUENCE_NO members counted above carry just these two names.
  std::set<std::string> sequenceNumbers;
  for (const auto& n : notations) {
    // count is 1 when the name was seen with this notation and 0 otherwise.
    if (n.second.count({FT_SEQUENCE_NO, 8})) sequenceNumbers.insert(n.first);
  }
  EXPECT_EQ(sequenceNumbers, (std::set<std::string>{"DepositSeqNo", "MortgageSeqNo"}));
  // Likewise, the eight FT_SHORT members carry these four names and no others.
  std::set<std::string> shorts;
  for (const auto& n : notations) {
    if (n.second.count({FT_SHORT, 2})) shorts.insert(n.first);
  }
  EXPECT_EQ(shorts, (std::set<std::string>{"SequenceSeries", "SubjectID", "RunID", "CommPhaseNo"}));
}

// Checks that each listed name is a char array of one fixed width in every record that has it;
// e.g. every TradingDay member must be char[9].
TEST(QbnRegistry, RecurringMembersKeepTheirWidth) {
  const struct {
    const char* name;
    int size;
  } kWidths[] = {{"Lang", 1},        {"DeviceID", 3},       {"CurrencyID", 4},     {"BankBranchID", 5},
                 {"ZipCode", 7},     {"TradingDay", 9},     {"BrokerID", 11},      {"InvestorID", 13},
                 {"UserID", 16},     {"InvestUnitID", 17},  {"TraderID", 21},      {"InstrumentID", 31},
                 {"BrokerIDByBank", 33}, {"Digest", 36},    {"Password", 41},      {"CustomerName", 51},
                 {"ErrorMsg", 81},   {"Address", 101},      {"Message", 129}};
  for (const auto& w : kWidths) {
    int seen = 0;
    // Scans every member of every record for this name and counts how often it appears.
    for (int i = 0; i < g_nQBNFieldDescribeCount; i++) {
      const CFieldDescribe* d = g_QBNFieldDescribes[i];
      for (int k = 0; k < d->MemberCount; k++) {
        if (strcmp(d->Members[k].szName, w.name) != 0) continue;
        seen++;
        EXPECT_EQ(d->Members[k].nType, FT_CHAR_ARRAY) << d->Name << "." << w.name;
        EXPECT_EQ(d->Members[k].nSize, w.size) << d->Name << "." << w.name;
      }
    }
    // Requiring at least five sightings makes the check fail on a misspelled or vanished name,
    // which would otherwise pass with no members compared.
    EXPECT_GE(seen, 5) << w.name;
  }
}

// Pins single records by class, the smallest and largest stream sizes, the first and last registry
// entries, comment bytes and FindFieldDescribe results.
TEST(QbnRegistry, NamedRecordsAndComments) {
  EXPECT_EQ(CQBNRspInfoField::m_Describe.FieldID, 0x0000);
  EXPECT_EQ(CQBNRspInfoField::m_Describe.StreamSize, 85);
  EXPECT_EQ(CQBNRspInfoField::m_Describe.StructSize, 88);
  // CQBNCurrDRIdentityField is the smallest record: one 4-byte member, matching the minimum of 4
  // found below.
  EXPECT_EQ(CQBNCurrDRIdentityField::m_Describe.StreamSize, 4);
  EXPECT_EQ(CQBNCurrDRIdentityField::m_Describe.MemberCount, 1);
  // smallest starts far above any stream size, so the first record replaces it; largest starts at
  // 0.
  int smallest = 1 << 30, largest = 0;
  for (int i = 0; i < g_nQBNFieldDescribeCount; i++) {
    smallest = std::min(smallest, g_QBNFieldDescribes[i]->StreamSize);
    largest = std::max(largest, g_QBNFieldDescribes[i]->StreamSize);
  }
  EXPECT_EQ(smallest, 4);
  EXPECT_EQ(largest, 1145);
  EXPECT_EQ(CQBNBrokerUserEventField::m_Describe.StreamSize, 1145);
  // The registry keeps declaration order: its first and last pointers are the descriptors of the
  // first and last rows of kRegistry.
  EXPECT_EQ(g_QBNFieldDescribes[0], &CQBNDisseminationField::m_Describe);
  EXPECT_EQ(g_QBNFieldDescribes[312], &CQBNCmplDepthMarketDataField::m_Describe);

  // GBK bytes: "响应信息", a comment that mixes in letters after a hex escape,
  // and the two pairs of records that share their comment.
  EXPECT_STREQ(CQBNRspInfoField::m_Describe.Comment, "\xcf\xec\xd3\xa6\xd0\xc5\xcf\xa2");
  EXPECT_STREQ(CQBNOptionInstrDeltaField::m_Describe.Comment,
               "\xc6\xda\xc8\xa8\xba\xcf\xd4\xbc" "delta\xd6\xb5");
  // The comment only has to begin with these seven bytes; what follows is not checked.
  EXPECT_EQ(strncmp(CQBNMarketDataSequenceField::m_Describe.Comment, "MdFront", 7), 0);
  EXPECT_STREQ(CQBNLoginInfoField::m_Describe.Comment, CQBNLogoutAllField::m_Describe.Comment);
  EXPECT_STREQ(CQBNQryBrokerUserEventField::m_Describe.Comment, CQBNBrokerUserEventField::m_Describe.Comment);
  std::map<std::string, int> comments;
  // Comments are counted by content, not by pointer, because each map key copies the bytes into a
  // std::string.
  for (int i = 0; i < g_nQBNFieldDescribeCount; i++) comments[g_QBNFieldDescribes[i]->Comment]++;
  // 313 records, with two pairs sharing a comment, leave 311 distinct comments, so no other two
  // records may share one.
  EXPECT_EQ(comments.size(), 311u);

  // FindFieldDescribe maps a field id to its descriptor. Id 0x0000 belongs to a real record and
  // must be found like any other, while 0x7fff, absent from the registry, yields nullptr.
  EXPECT_EQ(FindFieldDescribe(0x4033), &CQBNCmplDepthMarketDataField::m_Describe);
  EXPECT_EQ(FindFieldDescribe(0x0000), &CQBNRspInfoField::m_Describe);
  EXPECT_EQ(FindFieldDescribe(0x7fff), nullptr);
}

// The depth record and the complete one share members 1 to 64, prices being
// doubles in the one and scaled integers in the other.
TEST(QbnRegistry, DepthRecordsShareTheirFirstMembers) {
  // Per the registry table, CQBNDepthMarketDataField has 66 members and
  // CQBNCmplDepthMarketDataField has 78.
  const CFieldDescribe& depth = CQBNDepthMarketDataField::m_Describe;
  const CFieldDescribe& cmpl = CQBNCmplDepthMarketDataField::m_Describe;
  int scaled = 0;
  // Members 0 to 63 by index, which are members 1 to 64 in the comment above.
  for (int k = 0; k < 64; k++) {
    SCOPED_TRACE(depth.Members[k].szName);
    EXPECT_STREQ(depth.Members[k].szName, cmpl.Members[k].szName);
    EXPECT_EQ(depth.Members[k].nSize, cmpl.Members[k].nSize);
    // Offsets line up because an FT_INT64 price and its FT_DOUBLE counterpart are both 8 bytes
    // wide.
    EXPECT_EQ(depth.Members[k].nStreamOffset, cmpl.Members[k].nStreamOffset);
    // A scaled integer in the complete record must be a double in the depth record; any other
    // member must match its type exactly.
    if (cmpl.Members[k].nType == FT_INT64) {
      scaled++;
      EXPECT_EQ(depth.Members[k].nType, FT_DOUBLE);
    } else {
      EXPECT_EQ(depth.Members[k].nType, cmpl.Members[k].nType);
    }
  }
  EXPECT_EQ(scaled, 31);
  // The depth record ends with these two members after the shared 64, at indexes 64 and 65 of its
  // 66.
  EXPECT_STREQ(depth.Members[64].szName, "MDSequenceNum");
  EXPECT_STREQ(depth.Members[65].szName, "RptSeq");
  int cmplScaled = 0;
  for (int k = 0; k < cmpl.MemberCount; k++) cmplScaled += cmpl.Members[k].nType == FT_INT64;
  // Counting every FT_INT64 in the complete record gives 35, so 35 - 31 = 4 scaled members lie
  // beyond the shared first 64.
  EXPECT_EQ(cmplScaled, 35);
}

// Records made of the same runs of members have the same member tables.
TEST(QbnRegistry, BankFuturesRecordsOfOneCompositionAgree) {
  // Two member tables agree when their counts, their stream sizes and each member's name, type,
  // width and structure offset match. Stream offsets follow from equal widths taken in order, as
  // the packing test checks.
  auto same = [](const CFieldDescribe& a, const CFieldDescribe& b) {
    // Stream sizes are compared up front, so tables with the same count but different widths are
    // rejected before the loop.
    if (a.MemberCount != b.MemberCount || a.StreamSize != b.StreamSize) return false;
    for (int k = 0; k < a.MemberCount; k++) {
      const TMemberDesc& x = a.Members[k];
      const TMemberDesc& y = b.Members[k];
      if (strcmp(x.szName, y.szName) != 0 || x.nType != y.nType || x.nSize != y.nSize ||
          x.nStructOffset != y.nStructOffset)
        return false;
    }
    return true;
  };
  // Each pair below must agree in full. CQBNRspOpenAccountField is matched against three others:
  // the cancel response and the open and cancel records.
  EXPECT_TRUE(same(CQBNReqOpenAccountField::m_Describe, CQBNReqCancelAccountField::m_Describe));
  EXPECT_TRUE(same(CQBNRspOpenAccountField::m_Describe, CQBNRspCancelAccountField::m_Describe));
  EXPECT_TRUE(same(CQBNRspOpenAccountField::m_Describe, CQBNOpenAccountField::m_Describe));
  EXPECT_TRUE(same(CQBNRspOpenAccountField::m_Describe, CQBNCancelAccountField::m_Describe));
  EXPECT_TRUE(same(CQBNRspChangeAccountField::m_Describe, CQBNChangeAccountField::m_Describe));
  // CQBNFutureSignIOField and the sign-out request share one table, as does each response with its
  // notify counterpart below.
  EXPECT_TRUE(same(CQBNFutureSignIOField::m_Describe, CQBNReqFutureSignOutField::m_Describe));
  EXPECT_TRUE(same(CQBNRspFutureSignInField::m_Describe, CQBNNotifyFutureSignInField::m_Describe));
  EXPECT_TRUE(same(CQBNRspFutureSignOutField::m_Describe, CQBNNotifyFutureSignOutField::m_Describe));
  EXPECT_TRUE(same(CQBNRspSyncKeyField::m_Describe, CQBNNotifySyncKeyField::m_Describe));
  // The transfer and account query requests differ, and the repeal request is 31 stream bytes
  // longer than the transfer request: 712 against 681.
  EXPECT_FALSE(same(CQBNReqTransferField::m_Describe, CQBNReqQueryAccountField::m_Describe));
  EXPECT_EQ(CQBNReqRepealField::m_Describe.StreamSize, CQBNReqTransferField::m_Describe.StreamSize + 31);
  // The transfer layout and the query layout swap InstallID and FutureSerial.
  EXPECT_STREQ(CQBNReqTransferField::m_Describe.Members[20].szName, "InstallID");
  EXPECT_STREQ(CQBNReqTransferField::m_Describe.Members[21].szName, "FutureSerial");
  EXPECT_STREQ(CQBNReqQueryAccountField::m_Describe.Members[20].szName, "FutureSerial");
  EXPECT_STREQ(CQBNReqQueryAccountField::m_Describe.Members[21].szName, "InstallID");
}

}  // namespace
