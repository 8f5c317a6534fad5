#!/usr/bin/env bash
# The demo as a test: runs scripts/demo.sh with the two programs given and
# checks that the sample client completed its session and printed, in this
# order, the order notice, the subscription's answer and the three depth
# records the test front sends for the ordered instrument: a whole record
# and two updates, each applied onto what came before. Through the trader
# API the session ends with the order notice and has no market data.
#   check_demo.sh [--trader] FRONT CLIENT
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
trader=no
[ "${1:-}" = "--trader" ] && trader=yes

status=0
output=$("$root/scripts/demo.sh" "$@" 2>&1) || status=$?
printf '%s\n' "$output"
if [ "$status" -ne 0 ]; then
  echo "check_demo: the demo ended with status $status" >&2
  exit 1
fi

# Each expected line must be there, after the one before it.
last=0
expect() {
  local at
  at=$(grep -nxF -- "$1" <<<"$output" | head -n 1 | cut -d: -f1 || true)
  if [ -z "$at" ]; then
    echo "check_demo: missing line: $1" >&2
    exit 1
  fi
  if [ "$at" -le "$last" ]; then
    echo "check_demo: out of order: $1" >&2
    exit 1
  fi
  last=$at
}

expect 'OnRtnOrder InstrumentID=qb2701 OrderRef=1 OrderSysID=           1 OrderStatus=3 StatusMsg="accepted"'
if [ "$trader" = yes ]; then
  if grep -q 'MarketData' <<<"$output"; then
    echo "check_demo: market data through the trader API" >&2
    exit 1
  fi
  expect 'released; done'
  exit 0
fi
expect 'SubscribeMarketData InstrumentID=qb2701 -> 0'
expect 'OnRspSubMarketData requestId=0 isLast=1 InstrumentID=qb2701 ErrorID=0 ErrorMsg=""'
expect 'OnRtnDepthMarketData InstrumentID=qb2701 UpdateTime=09:30:00.000 LastPrice=4321 Volume=120 HighestPrice=4325 BidPrice1=4320.5 BidVolume1=8 AskPrice1=4322 AskVolume1=6 AskPrice5=4324'
expect 'OnRtnDepthMarketData InstrumentID=qb2701 UpdateTime=09:30:00.500 LastPrice=4321.5 Volume=122 HighestPrice=4325 BidPrice1=4321.5 BidVolume1=2 AskPrice1=4322 AskVolume1=6 AskPrice5=4324'
expect 'OnRtnDepthMarketData InstrumentID=qb2701 UpdateTime=09:30:01.000 LastPrice=4322 Volume=125 HighestPrice=4325 BidPrice1=4321.5 BidVolume1=2 AskPrice1=4322.5 AskVolume1=4 AskPrice5=4324'
expect 'released; done'
if [ "$(grep -c '^OnRtnDepthMarketData ' <<<"$output")" -ne 3 ]; then
  echo "check_demo: not exactly three depth records" >&2
  exit 1
fi
