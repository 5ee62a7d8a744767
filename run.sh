#!/usr/bin/env bash
# Builds the program (installing what it needs) and starts it.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/setup.sh" "$top/build"
exec "$top/build/app/meskora" "$@"
