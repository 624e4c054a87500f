#!/usr/bin/env bash
# Builds reindexar and starts it. When the user has no engine configuration of their own,
# a demo folder of tables and a configuration with the alias DEMO are made and used.
set -euo pipefail
cd "$(dirname "$0")/.."

# A configuration named on purpose must be there: falling back to the demo would hide the typo.
if [ -n "${REINDEXAR_ENGINE_CFG:-}" ] && [ ! -f "$REINDEXAR_ENGINE_CFG" ]; then
  echo "start.sh: REINDEXAR_ENGINE_CFG names $REINDEXAR_ENGINE_CFG, which is not a file." >&2
  echo "Correct it, or unset it to use your own or the demo configuration." >&2
  exit 1
fi

tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only the program and the demo writer: the tests and benchmarks are tools/test.sh's.
cmake --build build -j "$(nproc)" --target reindexar make-demo

config="${REINDEXAR_ENGINE_CFG:-${XDG_CONFIG_HOME:-$HOME/.config}/reindexar/engine.cfg}"
if [ ! -f "$config" ]; then
  demo="${XDG_DATA_HOME:-$HOME/.local/share}/reindexar/demo"
  build/tools/make-demo "$demo"
  config="$demo/engine.cfg"
  echo "Using the demo folder $demo (written anew at each start)"
fi
export REINDEXAR_ENGINE_CFG="$config"
exec build/app/reindexar "$@"
