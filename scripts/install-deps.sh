#!/usr/bin/env bash
# Installs the Debian packages that are missing, and nothing else.
#   scripts/install-deps.sh        what the whole build and every test need
#   scripts/install-deps.sh demo   what the demo's build needs: the library,
#                                  the test front and the sample client
set -euo pipefail
# The library, the test front and the sample client need only a compiler,
# CMake and OpenSSL.
packages=(cmake g++ make libssl-dev)
if [ "${1:-}" != "demo" ]; then
  # The tests and benchmarks; clang for the sanitizer and fuzz builds;
  # openssl, microsocks and dante-server are the real peers of the TLS and
  # SOCKS tests; locales gives the decimal-comma locale the number-parsing
  # tests switch to; valgrind counts instructions for scripts/instructions.sh.
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev pkg-config clang libclang-rt-14-dev
    openssl microsocks dante-server locales valgrind)
fi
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
# Installing dante-server enables and starts its proxy service; the tests
# start proxies of their own. A service this script brought in is left
# stopped and disabled; one the machine had before is not touched.
for p in "${missing[@]}"; do
  [ "$p" = dante-server ] || continue
  if [ -d /run/systemd/system ]; then
    $sudo_cmd systemctl disable --now danted.service || echo "install-deps: could not stop the danted service" >&2
  else
    # No systemd running: an init script may have started it, and the
    # package enabled it for the next boot all the same.
    if [ -x /etc/init.d/danted ]; then $sudo_cmd /etc/init.d/danted stop >/dev/null 2>&1 || true; fi
    if command -v systemctl >/dev/null; then
      $sudo_cmd systemctl disable danted.service >/dev/null 2>&1 || echo "install-deps: could not disable the danted service" >&2
    else
      $sudo_cmd update-rc.d danted disable >/dev/null 2>&1 || echo "install-deps: could not disable the danted service" >&2
    fi
  fi
done
if [ "${1:-}" != "demo" ] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $sudo_cmd localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "install-deps: no de_DE.UTF-8 locale; its tests will skip" >&2
fi
