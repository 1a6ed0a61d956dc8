#!/bin/sh
# The lobby tests reach a lobby by a host name other than localhost: this
# name of the loopback address, added to /etc/hosts once (as root, as the
# scripts install the other parts the tests need).
set -e
NAME=palandry-lobby-test
if getent hosts "$NAME" | grep -q '^127\.0\.0\.1[[:space:]]'; then
    exit 0
fi
printf '127.0.0.1 %s\n' "$NAME" >> /etc/hosts
getent hosts "$NAME" | grep -q '^127\.0\.0\.1[[:space:]]'
