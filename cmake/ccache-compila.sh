#!/bin/sh
# Compiler launcher: the compile cache, except that a precompiled header (an output ending in
# .gch) is first removed. With the former precompiled header still beside the header that the
# command includes, the cache takes that former one for the header's text and can give back a
# precompiled header of a former text, which every file built on it then refuses ("redefinition
# of class ...").
# Usage: ccache-compila.sh <ccache> <compiler> <arguments...>
cache="$1"
shift
anterior=""
for a in "$@"; do
  if [ "$anterior" = "-o" ]; then
    case "$a" in
      *.gch) rm -f "$a" ;;
    esac
  fi
  anterior="$a"
done
exec "$cache" "$@"
