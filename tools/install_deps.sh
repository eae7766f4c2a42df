#!/bin/sh
# Installs the Debian packages the build and the tests need, only those that are missing.
# As root it runs apt-get itself; otherwise it prints the one command to run and fails. With the
# argument "fuzz" it also installs what the fuzz targets need.
set -eu

PACKAGES="cmake make g++ pkg-config python3 libxml2-dev libxml2-utils libzip-dev zlib1g-dev libicu-dev \
libpcre2-dev libcli11-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev locales \
qt6-base-dev qt6-svg-dev fonts-dejavu-core libmimalloc-dev"
# `make fuzz` builds with clang and its libFuzzer.
if [ "${1:-}" = "fuzz" ]; then
    PACKAGES="$PACKAGES clang-14 libclang-rt-14-dev"
fi

missing=""
for package in $PACKAGES; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    case "$status" in
        *"install ok installed"*) ;;
        *) missing="$missing $package" ;;
    esac
done

[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "These packages are missing. Install them with:" >&2
    echo "  sudo apt-get install -y$missing" >&2
    exit 1
fi

echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# shellcheck disable=SC2086
apt-get install -y -qq --no-install-recommends $missing
