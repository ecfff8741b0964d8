#!/bin/sh
# Installs what a task needs, on a Debian machine. As root it uses apt-get;
# otherwise it names the packages that are missing.
#
#   install-deps.sh [demo|test]    default: test
#
#   demo   building and running the demo: tools/demo-packages.txt
#   test   everything the suite uses: the demo's list, tools/test-packages.txt,
#          tools/dos/ci-packages.txt, tools/fuzz-packages.txt, tools/web-packages.txt
#
# A list names one package per line (# starts a comment). @CLANG@ stands for
# the major version of the clang on the machine, or of the one apt would install.
set -e
. "$(dirname "$0")/cli.sh"
cli_args 0 1 -- "$@"
self=$(cd "$(dirname "$0")" && pwd)/${0##*/}
cd "$(dirname "$self")/.."
case ${1:-test} in
    demo) lists="tools/demo-packages.txt" ;;
    test) lists="tools/demo-packages.txt tools/test-packages.txt tools/dos/ci-packages.txt tools/fuzz-packages.txt tools/web-packages.txt" ;;
    *) cli_misuse "unknown task '$1' (demo or test)" ;;
esac

wanted=""
for list in $lists; do
    [ -f "$list" ] && wanted="$wanted $(sed 's/#.*//' "$list")"
done

# The clang major version: the installed compiler's, else the candidate that
# the clang package depends on (clang-14 gives 14); empty when neither is known.
clang_version() {
    if command -v clang >/dev/null 2>&1; then
        clang --version | sed -n '1s/.*clang version \([0-9][0-9]*\).*/\1/p'
        return
    fi
    apt-cache depends clang 2>/dev/null | sed -n 's/.*Depends: clang-\([0-9][0-9]*\)$/\1/p' | head -n 1
}

# The wanted names with @CLANG@ resolved; unresolved ones go to $unknown.
resolve() {
    version=$(clang_version)
    packages=""
    unknown=""
    for p in $wanted; do
        case $p in
            *@CLANG@*)
                if [ -n "$version" ]; then
                    packages="$packages $(printf %s "$p" | sed "s/@CLANG@/$version/")"
                else
                    unknown="$unknown $p"
                fi ;;
            *) packages="$packages $p" ;;
        esac
    done
}

# The names the installed packages provide, one a line: such a name counts
# as installed (npm, say, which another vendor's nodejs package carries).
provided() {
    dpkg-query -W -f '${Provides}\n' 2>/dev/null | tr ',' '\n' | sed 's/(.*//; s/^ *//; s/ *$//'
}

missing_of() {
    missing=""
    provides=$(provided)
    for p in $packages; do
        dpkg -s "$p" >/dev/null 2>&1 || printf '%s\n' "$provides" | grep -qxF "$p" ||
            missing="$missing $p"
    done
}

resolve
missing_of
[ -z "$missing$unknown" ] && exit 0
if [ "$(id -u)" != 0 ]; then
    [ -n "$unknown" ] && echo "names that need the clang version (install clang first):$unknown" >&2
    if [ -n "$missing" ]; then
        echo "missing packages:$missing" >&2
        echo "install them with: sudo apt-get install -y$missing" >&2
    fi
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
# The package lists are there now: what the clang package would bring is known.
resolve
missing_of
[ -z "$missing" ] || apt-get install -y -q $missing
if [ -n "$unknown" ]; then
    # Still unknown: clang came with this install, so ask the compiler itself.
    resolve
    missing_of
    if [ -n "$unknown" ]; then
        echo "install-deps.sh: no clang version to complete:$unknown" >&2
        exit 1
    fi
    [ -z "$missing" ] || apt-get install -y -q $missing
fi
