# Secrets the scripts make once and keep in their data folder, readable by its owner alone.
#   secret_file FILE   prints the secret in FILE, made first (32 random bytes as hex, mode 0600) when absent
secret_file() {
  if [ ! -s "$1" ]; then
    (umask 077 && head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n' > "$1.new" && mv "$1.new" "$1")
  fi
  chmod 600 "$1"
  cat "$1"
}
