#!/usr/bin/env bash
# Builds reindexar and starts it. When the user has no engine configuration of their own,
# a demo folder of tables and a configuration with the alias DEMO are made and used.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

config="${REINDEXAR_ENGINE_CFG:-${XDG_CONFIG_HOME:-$HOME/.config}/reindexar/engine.cfg}"
if [ ! -f "$config" ]; then
  demo="${XDG_DATA_HOME:-$HOME/.local/share}/reindexar/demo"
  build/tools/make-demo "$demo"
  config="$demo/engine.cfg"
  echo "Using the demo configuration $config"
fi
export REINDEXAR_ENGINE_CFG="$config"
exec build/app/reindexar "$@"
