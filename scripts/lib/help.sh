# What the scripts share about their command line, sourced by each: -h and --help answered with
# the script's own usage (a function it defines first) before anything else is done, and the
# refusal of arguments that a script takes none of.

# answerHelp ARGUMENTS...: with -h or --help first, prints usage and exits 0.
answerHelp() {
  case "${1:-}" in
  -h | --help)
    usage
    exit 0
    ;;
  esac
}

# refuseArguments NAME ARGUMENTS...: with any argument, says so in one line and exits 2.
refuseArguments() {
  local name="$1"
  shift
  if [ $# -gt 0 ]; then
    echo "$name: unknown argument $1 (see --help)" >&2
    exit 2
  fi
}
