#!/usr/bin/env bash
# Computes the sample site with terrava-cli and prints its quantities.
# Usage: scripts/sample-site.sh [path/to/terrava-cli]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cli="${1:-$root/build/release/bin/terrava-cli}"
sample="$root/resources/samples/sample-site"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

project="$work/sample.ewcdb"
while IFS= read -r line || [[ -n "$line" ]]; do
  [[ -z "${line// }" ]] && continue
  if [[ "$line" == \#* ]]; then
    echo
    echo "${line#\# }"
    continue
  fi
  read -r -a words <<<"$line"
  for k in "${!words[@]}"; do
    case "${words[$k]}" in
      FILE) words[$k]="$project" ;;
      *.csv) words[$k]="$sample/${words[$k]}" ;;
    esac
  done
  if [[ "${words[0]}" == new ]]; then
    rm -f "$project"
  fi
  if [[ "${words[0]}" == summary ]]; then
    "$cli" "${words[@]}"
  else
    "$cli" "${words[@]}" >/dev/null
  fi
done <"$sample/commands.txt"
