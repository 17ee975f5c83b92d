#!/usr/bin/env bash
# Installs what is missing, builds the DLLs into dist/, and runs the
# demonstration against the ORCA stand-in.
source "$(dirname "${BASH_SOURCE[0]}")/tools.sh"
install_missing
start_wine
configure_and_build
echo
echo "Built into $ROOT/dist:"
ls -1 "$ROOT/dist"
