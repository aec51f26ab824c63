#!/usr/bin/env bash
# Writes the run folder's configuration for the embedded demo database (kept when present):
#   savrel.ini   first line: the server folder ("." = the folder the program runs in)
#   conexao.dat  database kind INTERBASE, database demo.fdb of that folder
# The program reads savrel.ini from its own folder; to run it from this folder set
# QUARN_PASTA_PROGRAMA to it (tools/dev.sh starts the program inside the run folder).
set -euo pipefail
dir="$1"
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/db/demo/config"
mkdir -p "$dir"
for f in savrel.ini conexao.dat; do
  if [ ! -e "$dir/$f" ]; then
    cp "$src/$f" "$dir/$f.tmp.$$"
    mv "$dir/$f.tmp.$$" "$dir/$f"
  fi
done
