#!/bin/sh
# naplox_network.sh CA_FILE COMMAND [ARGUMENT...]
# private_network.sh for a case of NAPLOX.exe under Wine. Wine's server makes the sockets of the
# programs it runs, so a program's connections leave from the network of the session's server,
# not from its own: the cases of one Windows build share the network that the server of their
# session was started in (prepare_naplox_session.sh), and each still has its own /etc/hosts,
# /etc/resolv.conf and certificate store. QUIBEX_WINE_SUITE names the build's suite folder.
set -eu
export QUIBEX_PRIVATE_NETWORK_NAMESPACE="$QUIBEX_WINE_SUITE/naplox/network"
exec /bin/sh "$(dirname "$0")/../support/private_network.sh" "$@"
