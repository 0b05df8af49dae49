#!/bin/sh
# Starts Korvel from its installed program folder, passing every argument on.
here=$(dirname "$(readlink -f "$0")")
exec "$here/@KORVEL_BIN_TO_PROGRAM@/Korvel" "$@"
