#!/usr/bin/env bash
# Installs the Debian packages the build needs, those that are missing only.
set -euo pipefail
# openssl, microsocks and dante-server are the real peers of the TLS and SOCKS tests.
packages=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev libssl-dev pkg-config clang libclang-rt-14-dev
  openssl microsocks dante-server)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y "${missing[@]}"
fi
