# The GNU command-line conventions of the project's shell scripts. A script
# sources this file and, before it does anything else, calls
#
#     cli_args MIN MAX [OPTION...] -- "$@"
#
# MIN and MAX bound the count of operands (MAX "-": any number); each OPTION
# is one the script takes itself, "--name=" for one that takes a value (as
# --name=V or --name V). --help prints the script's opening comment on
# standard output and --version the project's version (file VERSION), both
# with exit code 0; another option or a wrong count of operands is one line
# and a hint on standard error, exit code 2. "--" ends the options.

cli_name=${0##*/}

# The opening comment, its first indented line (the synopsis) as the usage line.
cli_usage() {
    awk 'NR == 1 { next }
         !/^#/ { exit }
         { sub(/^# ?/, "") }
         !said && /^  / { sub(/^ +/, ""); print "usage: " $0 "\n"; said = 1; next }
         $0 == "" && (blank || text == "") { next }
         { blank = $0 == ""; text = text $0 "\n" }
         END { sub(/\n+$/, "\n", text); printf "%s", text }' "$0"
}

cli_version() {
    cli_dir=$(cd "$(dirname "$0")" && pwd)
    while [ ! -f "$cli_dir/VERSION" ] && [ "$cli_dir" != / ]; do cli_dir=$(dirname "$cli_dir"); done
    printf '%s (Vantrell installer) %s\n' "$cli_name" "$(cat "$cli_dir/VERSION")"
}

cli_misuse() {
    printf '%s: %s\nTry '\''%s --help'\'' for more information.\n' "$cli_name" "$1" "$cli_name" >&2
    exit 2
}

cli_args() {
    cli_min=$1 cli_max=$2
    shift 2
    cli_known=" "
    while [ "$1" != -- ]; do cli_known="$cli_known$1 "; shift; done
    shift
    cli_count=0 cli_options=1 cli_extra=
    while [ $# -gt 0 ]; do
        case $cli_options$1 in
            1--) cli_options=0 ;;
            1--help) cli_usage; exit 0 ;;
            1--version) cli_version; exit 0 ;;
            1--*=*)
                case $cli_known in
                    *" ${1%%=*}= "*) ;;
                    *) cli_misuse "unrecognized option '$1'" ;;
                esac ;;
            1-?*)
                case $cli_known in
                    *" $1 "*) ;;
                    *" $1= "*) [ $# -ge 2 ] || cli_misuse "option '$1' requires an argument"; shift ;;
                    *) case $1 in
                           --*) cli_misuse "unrecognized option '$1'" ;;
                           *) cli_misuse "invalid option -- '$(printf %s "$1" | cut -c2)'" ;;
                       esac ;;
                esac ;;
            *) cli_count=$((cli_count + 1))
               [ "$cli_max" != - ] && [ $cli_count -gt "$cli_max" ] && [ -z "$cli_extra" ] && cli_extra=$1 ;;
        esac
        shift
    done
    [ -n "$cli_extra" ] && cli_misuse "extra operand '$cli_extra'"
    [ $cli_count -ge "$cli_min" ] || cli_misuse "missing operand"
    return 0
}
