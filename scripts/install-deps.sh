#!/usr/bin/env bash
# Installs the Debian packages the build needs, those that are missing only.
set -euo pipefail
# openssl, microsocks and dante-server are the real peers of the TLS and SOCKS tests;
# locales gives the decimal-comma locale the number-parsing tests switch to;
# valgrind counts instructions for scripts/instructions.sh.
packages=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev libssl-dev pkg-config clang libclang-rt-14-dev
  openssl microsocks dante-server locales valgrind)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y "${missing[@]}"
fi
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $sudo_cmd localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "install-deps: no de_DE.UTF-8 locale; its tests will skip" >&2
fi
