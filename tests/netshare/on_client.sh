#!/bin/sh
# Runs a program on the other client of tests/netshare/run.sh:
#   on_client.sh HOLDER-PID DIRECTORY PROGRAM ARGS...
# enters the network and mount namespaces that HOLDER-PID holds, then
# DIRECTORY there (the same path names another mount in that namespace, so
# the directory is entered after the switch, not before).
pid=$1 dir=$2
shift 2
exec nsenter -t "$pid" -m -n -- env --chdir="$dir" "$@"
