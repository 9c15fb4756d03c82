#!/usr/bin/env bash
# Makes what an update's checks are tried on, with a throwaway signing key that lives only in
# FOLDER: keyring.gpg (the public key to trust), quiverlen_VERSION_amd64.deb with a good .sig,
# other-key.sig (the same package signed by another key), and quiverlen-extras_VERSION_amd64.deb
# (another package name) with a good .sig.
# usage: make_update_packages.sh FOLDER VERSION
set -euo pipefail
folder=$1 version=$2
mkdir -p "$folder"
folder=$(readlink -f "$folder")

package() {  # NAME: a minimal package of that name and VERSION
  local root="$folder/root-$1"
  mkdir -p "$root/DEBIAN" "$root/usr/share/doc/$1"
  printf 'Package: %s\nVersion: %s\nArchitecture: amd64\nMaintainer: Test <test@example.invalid>\nDescription: update test\n' \
    "$1" "$version" > "$root/DEBIAN/control"
  echo "test" > "$root/usr/share/doc/$1/README"
  dpkg-deb --root-owner-group -Zgzip --build "$root" "$folder/$1_${version}_amd64.deb" > /dev/null
  rm -rf "$root"
}

key() {  # HOME_NAME: a new signing key in its own gpg home
  local home="$folder/$1"
  mkdir -m 700 -p "$home"
  gpg --homedir "$home" --batch --quiet --passphrase '' --quick-gen-key "Quiverlen $1 <$1@example.invalid>" \
    ed25519 sign never 2> /dev/null
}

sign() {  # HOME_NAME FILE SIGNATURE
  gpg --homedir "$folder/$1" --batch --quiet --yes --detach-sign -o "$3" "$2"
}

# The agents gpg started for signing go with this script.
trap 'for home in maker stranger; do gpgconf --homedir "$folder/$home" --kill gpg-agent 2> /dev/null || true; done' EXIT

package quiverlen
package quiverlen-extras
key maker
key stranger
gpg --homedir "$folder/maker" --export > "$folder/keyring.gpg"
sign maker "$folder/quiverlen_${version}_amd64.deb" "$folder/quiverlen_${version}_amd64.deb.sig"
sign maker "$folder/quiverlen-extras_${version}_amd64.deb" "$folder/quiverlen-extras_${version}_amd64.deb.sig"
sign stranger "$folder/quiverlen_${version}_amd64.deb" "$folder/other-key.sig"
