# Sourced by the scripts that change the system: runs a command as root, directly when we are
# root and through sudo otherwise, and apt-get the same way, waiting for other installs.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
apt_get() {
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"
}
