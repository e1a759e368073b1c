#!/bin/sh
# Encodes each *.txtpb here with protoc against payload.proto into the *.bin beside it.
# With --check, compares instead of writing and fails when a committed payload differs.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
command -v protoc >/dev/null || { echo "protoc is not installed" >&2; exit 77; }
status=0
for text in "$here"/*.txtpb; do
    bin="${text%.txtpb}.bin"
    if [ "${1:-}" = "--check" ]; then
        if ! protoc --proto_path="$here" --encode=migration.Payload payload.proto <"$text" |
            cmp -s - "$bin"; then
            echo "out of date: $bin" >&2
            status=1
        fi
    else
        protoc --proto_path="$here" --encode=migration.Payload payload.proto <"$text" >"$bin"
    fi
done
exit $status
