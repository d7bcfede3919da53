#!/usr/bin/env bash
# Installs the Debian packages zoq builds with, when any is missing. As root it runs apt-get itself;
# otherwise it prints the command to run and fails, so a chained set-up command stops here.
set -euo pipefail

packages=(cmake ninja-build g++ python3 libsimdjson-dev libglm-dev libcli11-dev libkissfft-dev libgtest-dev
  libgmock-dev libbenchmark-dev
  chromium           # the run report's browser test
  python3-jsonschema) # validates `zoq schema` in the tests only

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

if [[ "$(id -u)" -eq 0 ]]; then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "install-deps: missing Debian packages: ${missing[*]}" >&2
  echo "install-deps: run:  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
