# The points at which the cutting relay can cut a client's first session,
# and the name each point's tests end in.
set(QBNC_CUT_POINTS before-login after-login-response before-order after-order after-order-response after-order-notice)
set(QBNC_CUT_POINT_NAMES BeforeTheLogin AfterTheLoginResponse BeforeTheOrder AfterTheOrder AfterTheOrderResponse AfterTheOrderNotice)
