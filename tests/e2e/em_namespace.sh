#!/bin/sh
# Runs a command inside a private network namespace holding loopback and a
# veth pair of its own (10.77.0.1 and 10.77.0.2): WebRTC peers leave loopback
# out of their candidates, so a live session needs another interface, and the
# test must never use the machine's own networks. Exit 77 (skipped) where
# network namespaces may not be made.
if ! unshare -n true 2>/dev/null; then
  echo "PULADO: unshare -n não é permitido aqui."
  exit 77
fi
exec unshare -n sh -c '
  ip link set lo up &&
  ip link add pm0 type veth peer name pm1 &&
  ip addr add 10.77.0.1/24 dev pm0 && ip addr add 10.77.0.2/24 dev pm1 &&
  ip link set pm0 up && ip link set pm1 up || exit 1
  exec "$@"' sh "$@"
