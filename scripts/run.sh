#!/usr/bin/env bash
# Installs what is missing, builds, and starts the modelling program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh default
if [ -x build/bin/orvande ]; then
  exec build/bin/orvande "$@"
else
  echo "Everything that exists was built; the modelling program (build/bin/orvande) is not built yet."
fi
