#!/bin/sh
# needs.sh "TOOL..." COMMAND...: runs COMMAND when every TOOL is on PATH;
# otherwise says which are missing and exits 77, which CTest reports as skipped.
missing=""
for tool in $1; do
    command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
if [ -n "$missing" ]; then
    echo "skipped: missing$missing (make deps, or tools/install-deps.sh test, installs them)"
    exit 77
fi
shift
exec "$@"
