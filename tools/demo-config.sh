#!/usr/bin/env bash
# Writes the run folder's configuration for the embedded demo database (kept when present).
set -euo pipefail
dir="$1"
mkdir -p "$dir"
