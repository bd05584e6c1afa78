#!/usr/bin/env bash
# Each plug-in exports exactly its two entry points; Add Still carries no GIF
# encoder, and neither plug-in links the other.
set -euo pipefail
bin="$1"
status=0
for plugin in agstill agmotion; do
  exports=$(nm -D --defined-only "$bin/$plugin.so" | awk '{print $3}' | sort | tr '\n' ' ')
  if [ "$exports" != "InitilizePlugin PluginEntryPoint " ]; then
    echo "$plugin.so exports: $exports"; status=1
  fi
  if readelf -d "$bin/$plugin.so" | grep -E 'NEEDED.*(agstill|agmotion)'; then
    echo "$plugin.so links another plug-in"; status=1
  fi
done
if nm -C "$bin/agstill.so" | grep -Ei 'Lzw|WriteAnimGIF|PutWordLE'; then
  echo "agstill.so holds GIF encoder code"; status=1
fi
nm -C "$bin/agmotion.so" | grep 'WriteAnimGIF' >/dev/null || { echo "agmotion.so lacks the GIF writer"; status=1; }
exit $status
