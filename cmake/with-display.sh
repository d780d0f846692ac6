#!/bin/sh
# Runs a program in its own virtual X server and D-Bus session. Listing the
# test cases of a GoogleTest program needs neither.
case " $* " in
  *" --gtest_list_tests "*) exec "$@" ;;
esac
export NO_AT_BRIDGE=1
# Under LeakSanitizer, the display libraries' own lifelong caches are no leaks of ours.
LSAN_OPTIONS="suppressions=$(dirname "$0")/desktop-leaks.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export LSAN_OPTIONS
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" dbus-run-session -- "$@"
