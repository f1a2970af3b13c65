#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, when missing.
# Sourced by run.sh and test.sh.
ORM_PACKAGES=(qt6-base-dev qt6-base-dev-tools libgl-dev zlib1g-dev libssl-dev libjpeg-dev libzip-dev
  nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev libqrencode-dev
  ninja-build cmake pkg-config ccache g++ python3 fonts-dejavu-core fonts-urw-base35
  libsimdjson-dev qt6-translations-l10n libpcre2-dev
  zbar-tools poppler-utils unrtf unzip openssl xauth tzdata python3-pil python3-jsonschema strace
  exfat-fuse exfatprogs)

orm_install_deps() {
  local missing=()
  local p
  for p in "${ORM_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local cmd="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "These packages are missing; run as root:"
    echo "  $cmd"
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  bash -c "$cmd"
}
