#!/bin/bash
# Pawlands' directory on GlusterFS, shared by two board machines: a server
# and two clients, each in a network namespace of its own made here (three
# hosts on a bridge, addresses only inside those namespaces). Each client
# mounts the volume at the same path in a mount namespace of its own, so the
# two FUSE mounts are two machines' clients with caches of their own. Then
#   - the soak, its nodes split over the two clients;
#   - the held-file case: one client holds NOTE.<player>, a visit on the other.
# Everything made here (mounts, glusterd and what it started, namespaces,
# the scratch directory) is taken down again, also when a step fails.
#
#   bash tests/netshare/run.sh BUILD        the manual's settings (make test-netshare)
#   TAVR_NETSHARE_VOLUME="" TAVR_NETSHARE_MOUNT="" bash tests/netshare/run.sh BUILD
#                                           Gluster's defaults
# TAVR_NETSHARE_VOLUME: "option=value ..." set on the volume;
# TAVR_NETSHARE_MOUNT: the mount's -o options; TAVR_NETSHARE_TESTS: "soak held"
# or one of them ("probe": one file seen from both clients; "run": the
# command TAVR_NETSHARE_RUN on the first client, given
# TAVR_NETSHARE_MOUNT_POINT and TAVR_NETSHARE_OTHER_CLIENT);
# TAVR_SOAK_NODES / TAVR_SOAK_ROUNDS as for the soak.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

volume_options=${TAVR_NETSHARE_VOLUME-performance.stat-prefetch=off performance.quick-read=off}
mount_options=${TAVR_NETSHARE_MOUNT-attribute-timeout=0,entry-timeout=0,negative-timeout=0,direct-io-mode=enable}
tests=${TAVR_NETSHARE_TESTS:-soak held}

if [ "$(id -u)" != 0 ]; then
  echo "test-netshare: needs root (network and mount namespaces, FUSE mounts)" >&2
  exit 1
fi
for tool in glusterd gluster mount.glusterfs ip nsenter unshare; do
  command -v "$tool" >/dev/null 2>&1 || {
    echo "test-netshare: $tool not found (sh scripts/setup-deps.sh --netshare)" >&2
    exit 1
  }
done

work=$(mktemp -d /tmp/tavr-netshare.XXXXXX)
tag="tavr$$"                       # namespaces: ${tag}s (server), ${tag}a, ${tag}b
server_ns="${tag}s"
client_ns=("${tag}a" "${tag}b")
server_ip=10.25.0.1
client_ip=(10.25.0.2 10.25.0.3)
mnt="$work/pawlands"               # the same path on both clients
sock="$work/glusterd.socket"
holders=()
glusterd_pid=""

gl() { nsenter -t "$glusterd_pid" -m -n -- gluster --glusterd-sock="$sock" --log-file="$work/log/cli.log" --mode=script "$@"; }
# Runs a command on client N (0 or 1), in its network and mount namespace,
# in the background: the shell's wait gives way to a signal (the clean-up
# below then ends the command with the rest), where a foreground command
# would keep the clean-up waiting until it ends by itself.
on_client() {
  local n=$1
  shift
  nsenter -t "${holders[$n]}" -m -n -- env --chdir=/ "$@" &
  wait $!
}

cleanup() {
  set +e
  for n in 0 1; do
    [ -n "${holders[$n]:-}" ] && nsenter -t "${holders[$n]}" -m -- umount "$mnt" 2>/dev/null
  done
  if [ -n "$glusterd_pid" ]; then
    gl volume stop pawlands >/dev/null 2>&1
  fi
  # Whatever is left in the namespaces was started here: the clients' FUSE
  # daemons, the holders, glusterd and its brick. Ended by their PIDs.
  for ns in "${client_ns[@]}" "$server_ns"; do
    pids=$(ip netns pids "$ns" 2>/dev/null)
    [ -n "$pids" ] && kill $pids 2>/dev/null
  done
  sleep 1
  for ns in "${client_ns[@]}" "$server_ns"; do
    pids=$(ip netns pids "$ns" 2>/dev/null)
    [ -n "$pids" ] && kill -9 $pids 2>/dev/null
    ip netns del "$ns" 2>/dev/null
  done
  if [ "${TAVR_NETSHARE_KEEP_LOGS:-}" = "" ]; then rm -rf "$work"; else echo "logs: $work/log"; fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# ---- three hosts on a bridge (the bridge inside the server's namespace)
ip netns add "$server_ns"
ip -n "$server_ns" link set lo up
ip -n "$server_ns" link add br0 type bridge
ip -n "$server_ns" addr add "$server_ip/24" dev br0
ip -n "$server_ns" link set br0 up
for n in 0 1; do
  ns=${client_ns[$n]}
  ip netns add "$ns"
  ip -n "$ns" link set lo up
  ip link add "${tag}v$n" netns "$server_ns" type veth peer name eth0 netns "$ns"
  ip -n "$server_ns" link set "${tag}v$n" master br0 up
  ip -n "$ns" addr add "${client_ip[$n]}/24" dev eth0
  ip -n "$ns" link set eth0 up
done

# ---- the server: glusterd of its own (working directory, socket, log)
mkdir -p "$work/glusterd" "$work/run" "$work/log" "$work/brick" "$mnt"
cat >"$work/glusterd.vol" <<VOL
volume management
    type mgmt/glusterd
    option working-directory $work/glusterd
    option glusterd-sockfile $sock
    option run-directory $work/run
    option transport-type socket
    option transport.socket.listen-port 24007
    option transport.socket.read-fail-log off
    option ping-timeout 0
    option event-threads 1
end-volume
VOL
# In a mount namespace of its own: what glusterd, its brick and the command
# line keep in /var/run/gluster, /var/lib/glusterd and /var/log/glusterfs
# lies in the scratch directory and goes with it.
ip netns exec "$server_ns" unshare -m --propagation private sh -c '
  for d in /var/run/gluster /var/lib/glusterd /var/log/glusterfs; do
    mkdir -p "$1/server$d" "$d" && mount --bind "$1/server$d" "$d" || exit 1
  done
  exec glusterd -N -f "$1/glusterd.vol" -l "$1/log/glusterd.log" -p "$1/glusterd.pid"' \
  sh "$work" </dev/null >"$work/log/glusterd.out" 2>&1 &
glusterd_pid=$!
# The command line only once glusterd runs (its pid file), so that it too
# finds the scratch directory's folders in place.
for _ in $(seq 100); do
  [ -s "$work/glusterd.pid" ] && gl volume list >/dev/null 2>&1 && break
  sleep 0.1
done
gl volume create pawlands "$server_ip:$work/brick" force >/dev/null
for option in $volume_options; do
  gl volume set pawlands "${option%%=*}" "${option#*=}" >/dev/null
done
gl volume start pawlands >/dev/null

# ---- two clients: a process holds each client's mount namespace
for n in 0 1; do
  ip netns exec "${client_ns[$n]}" unshare -m --propagation private sh -c '
    for d in /var/run/gluster /var/lib/glusterd /var/log/glusterfs; do
      mkdir -p "$1/client$2$d" "$d" && mount --bind "$1/client$2$d" "$d" || exit 1
    done
    exec sleep infinity' sh "$work" "$n" </dev/null >/dev/null 2>&1 &
  holders[$n]=$!
done
sleep 0.2
for n in 0 1; do
  opts="log-file=$work/log/client$n.log"
  [ -n "$mount_options" ] && opts="$opts,$mount_options"
  on_client "$n" mount -t glusterfs -o "$opts" "$server_ip:/pawlands" "$mnt"
done
echo "netshare: volume options: ${volume_options:-(the defaults)}"
echo "netshare: mount options: ${mount_options:-(the defaults)}"

# The second client's nodes: tests/netshare/on_client.sh enters its
# namespaces and the node's directory there.
status=0
for t in $tests; do
  case "$t" in
    soak)
      on_client 0 env TAVR_SOAK_ROOT="$mnt/soak/" \
        TAVR_SOAK_OTHER_CLIENT="$here/on_client.sh ${holders[1]}" \
        TAVR_SOAK_NODES="${TAVR_SOAK_NODES:-16}" TAVR_SOAK_ROUNDS="${TAVR_SOAK_ROUNDS:-6}" \
        "$build/bin/soak_test" --gtest_filter='Soak.*' || status=1 ;;
    run)    # a command of one's own on the first client (a measurement)
      on_client 0 env TAVR_NETSHARE_MOUNT_POINT="$mnt" \
        TAVR_NETSHARE_OTHER_CLIENT="$here/on_client.sh ${holders[1]}" \
        sh -c "$TAVR_NETSHARE_RUN" || status=1 ;;
    probe)  # both clients see one file: the set-up itself
      on_client 0 sh -c "echo one >$mnt/probe" &&
        on_client 1 sh -c "cat $mnt/probe; grep ' $mnt ' /proc/mounts" || status=1 ;;
    held)
      on_client 0 env TAVR_NETSHARE_ROOT="$mnt/held/" \
        TAVR_NETSHARE_OTHER_CLIENT="$here/on_client.sh ${holders[1]}" \
        "$build/bin/netshare_test" || status=1 ;;
  esac
done
exit $status
