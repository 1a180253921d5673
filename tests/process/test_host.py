"""The host's messages to the program's hidden main window, through splashctl, and the
endpoint under load, stopped, and signalled."""

import os
import select
import signal
import socket
import struct
import threading
import time
import unittest

from splashrun import (DISMISS_WAIT_S, DISMISSAL_WAIT_CASES, FAILED, OK, TIMED_OUT, USAGE,
                       WM_SPLASH_CONTROL, WM_SPLASH_GETWINDOW, ProgramTest, settings_text)

NO_TIMER = settings_text("0")


class Keep(ProgramTest):
    def test_keep_outlasts_several_timer_periods_then_close_ends(self):
        # Long enough a period for the keep to arrive first on a busy machine.
        program = self.run_program(settings_text("1000")).wait_ready()
        self.assertEqual(program.send("frame", WM_SPLASH_CONTROL, 0), 0)
        self.assertStaysUp(program, 3.5)
        program.ctl("close")
        self.assertEndsByItself(program)

    def test_keep_does_not_stop_a_key_press_from_dismissing(self):
        program = self.run_program(settings_text("1000")).wait_ready()
        program.ctl("keep")
        posted = time.monotonic()
        program.post("splash", "WM_KEYDOWN", 0x20)
        self.assertEndsByItself(program)
        self.assertGreaterEqual(time.monotonic() - posted, DISMISS_WAIT_S - 0.1)


class Quit(ProgramTest):
    def test_close_to_frame_hides_waits_and_ends(self):
        program = self.run_program(NO_TIMER).wait_ready()
        self.assertNotEqual(program.splash_window(), 0)
        asked = time.monotonic()
        program.ctl("quit")
        self.assertEndsByItself(program)
        self.assertGreaterEqual(time.monotonic() - asked, DISMISS_WAIT_S - 0.1,
                                "the frame closed without the dismissal's wait")

    def test_close_answers_zero_and_ends_the_program(self):
        program = self.run_program(NO_TIMER).wait_ready()
        self.assertEqual(program.send("frame", WM_SPLASH_CONTROL, 1), 0)
        self.assertEndsByItself(program)


class GetWindow(ProgramTest):
    def test_answers_the_splash_window_which_is_not_the_frame(self):
        program = self.run_program(NO_TIMER).wait_ready()
        splash = program.splash_window()
        self.assertNotEqual(splash, 0)
        self.assertEqual(program.splash_window(), splash, "the answer changed")
        # Only the frame answers the host message; the splash window's default handling gives 0.
        self.assertEqual(program.send(hex(splash), WM_SPLASH_GETWINDOW), 0)
        self.assertEqual(program.send("frame", WM_SPLASH_GETWINDOW, 7, 9), splash)

    def test_answers_zero_once_the_splash_is_destroyed(self):
        # The key press hides the splash and blocks the program for the dismissal's wait; a
        # query sent meanwhile is answered after the splash is destroyed and before the
        # WM_CLOSE that its destruction posted to the frame (sent messages come first). The
        # query goes to the frame's handle: finding the frame by class would itself wait for
        # the program and could arrive after that WM_CLOSE. A busy machine may miss the
        # window either way, so a few runs are allowed; a wrong answer every time fails.
        outcomes = []
        for _ in range(3):
            program = self.run_program(NO_TIMER).wait_ready()
            rc, frame, _ = program.ctl_run("frame")
            if rc == USAGE:
                self.skipTest("splashctl cannot print the frame's handle")
            program.post("splash", "WM_KEYDOWN", 0x20)
            time.sleep(0.1)
            rc, out, err = program.ctl_run("send", frame, WM_SPLASH_GETWINDOW)
            self.assertEndsByItself(program)
            program.stop()
            if rc == OK and int(out, 16) == 0:
                return
            outcomes.append((rc, out, err))
        self.fail(f"never answered 0 after the splash was destroyed: {outcomes}")

class DismissalWait(ProgramTest):
    def test_host_asks_while_the_program_waits_out_a_dismissal(self):
        for case, args, rc, out in DISMISSAL_WAIT_CASES:
            with self.subTest(case):
                self.assertDismissalWaitCase(args, rc, out)

    def test_send_to_a_handle_that_names_no_window_fails(self):
        program = self.run_program(NO_TIMER).wait_ready()
        frame = int(program.ctl("frame"), 16)
        rc, out, err = program.ctl_run("send", hex(frame ^ 0x80000000), 0x401)
        self.assertEqual(rc, FAILED, f"{out} {err}")
        self.assertIn("the window is gone", err)


# The endpoint's wire format (platform/posix/host/internal/host/protocol.h), for clients in bulk.
MAGIC, VERSION, KIND_FIND, STATUS_OK, STATUS_BUSY = 0x50485753, 1, 3, 0, 4
CLASS_NAME = "KorvaneSplashWndClass"


def find_request():
    units = CLASS_NAME.encode("utf-16-le")
    payload = struct.pack("<HHHH", 1, len(CLASS_NAME), 0, 0) + units
    return struct.pack("<IHHI", MAGIC, VERSION, KIND_FIND, len(payload)) + payload


def ask_once(path, request):
    """One request on a connection of its own: "answered", "refused" or what went wrong."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.settimeout(10.0)
        try:
            s.connect(path)
        except (BlockingIOError, socket.timeout):
            return "refused"  # the backlog is full
        try:
            s.sendall(request)
        except (BrokenPipeError, ConnectionResetError):
            pass  # closed before reading: a refusal still left its reply
        reply = b""
        while len(reply) < 24:
            chunk = s.recv(24 - len(reply))
            if not chunk:
                return f"closed after {len(reply)} bytes"
            reply += chunk
    magic, _, _, status = struct.unpack_from("<IHHI", reply)
    if magic != MAGIC:
        return "bad reply"
    return {STATUS_OK: "answered", STATUS_BUSY: "refused"}.get(status, f"status {status}")


class Crowd:
    """Client threads that ask the program for its frame over and over, each on a connection
    of its own, until stopped; counts the outcomes."""

    def __init__(self, program, clients):
        self.path = os.path.join(program.env["SPLASHWND_ENDPOINT_DIR"],
                                 f"{program.proc.pid}.sock")
        self.request = find_request()
        self.outcomes, self._lock = {}, threading.Lock()
        self._stop = threading.Event()
        self._threads = [threading.Thread(target=self._client, daemon=True)
                         for _ in range(clients)]

    def _client(self):
        while not self._stop.is_set():
            try:
                outcome = ask_once(self.path, self.request)
            except (FileNotFoundError, ConnectionRefusedError):
                outcome = "gone"  # the program has ended and removed its socket
            except OSError as e:
                outcome = f"error {e.errno}"
            if outcome not in ("answered", "refused") and not os.path.exists(self.path):
                outcome = "gone"  # it removes its socket before it closes connections
            with self._lock:
                self.outcomes[outcome] = self.outcomes.get(outcome, 0) + 1

    def __enter__(self):
        for t in self._threads:
            t.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        for t in self._threads:
            t.join(timeout=15)

    def faults(self):
        return {k: v for k, v in self.outcomes.items() if k not in ("answered", "refused", "gone")}


class Load(ProgramTest):
    CLIENTS = 100

    def test_many_clients_starve_no_other_host(self):
        # No timer: the splash stays up however long the crowd takes to gather.
        program = self.run_program(NO_TIMER).wait_ready()
        with Crowd(program, self.CLIENTS) as crowd:
            time.sleep(0.2)
            self.assertTrue(program.running(), program.describe())
            rc, out, err = program.ctl_run("window")
            self.assertEqual(rc, OK, f"splashctl window under load: {out} {err}")
            self.assertNotEqual(int(out, 16), 0, "no splash window while the splash was up")
            rc, out, err = program.ctl_run("close")
            self.assertEqual(rc, OK, f"splashctl close under load: {out} {err}")
            code = program.wait_end(timeout=5.0)
        self.assertEqual(code, 0, "the program did not end under load")
        self.assertEqual(crowd.faults(), {}, f"all outcomes: {crowd.outcomes}")
        self.assertGreater(crowd.outcomes.get("answered", 0), self.CLIENTS)

    def test_many_clients_do_not_starve_the_timer(self):
        program = self.run_program(settings_text("1000")).wait_ready()
        with Crowd(program, self.CLIENTS) as crowd:
            code = program.wait_end(timeout=5.0)
        self.assertEqual(code, 0, "the 1000 ms splash did not end under load")
        # The timer and the dismissal's wait: 1.5 s, with slack for a busy machine.
        self.assertLess(program.elapsed(), 1.5 + 1.5)
        self.assertEqual(crowd.faults(), {}, f"all outcomes: {crowd.outcomes}")
        self.assertGreater(crowd.outcomes.get("answered", 0), self.CLIENTS)

    def test_idle_connections_do_not_make_the_program_look_gone(self):
        # Four processes' worth of peers that hold 50 connections each without a word, and
        # connect again whenever the program lets one go.
        program = self.run_program(NO_TIMER).wait_ready()
        path = os.path.join(program.env["SPLASHWND_ENDPOINT_DIR"], f"{program.proc.pid}.sock")
        stop = threading.Event()

        def connect():
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            s.setblocking(False)
            try:
                s.connect(path)
            except (BlockingIOError, FileNotFoundError, ConnectionRefusedError):
                pass  # the backlog is full, or the program has ended; asked again later
            return s

        def squat():
            held = [connect() for _ in range(4 * 50)]
            while not stop.is_set():
                ready, _, _ = select.select(held, [], [], 0.05)
                for s in ready:
                    held[held.index(s)] = connect()
                    s.close()
            for s in held:
                s.close()

        squatter = threading.Thread(target=squat, daemon=True)
        squatter.start()
        try:
            time.sleep(0.3)
            rc, _, err = program.ctl_run("wait", "--gone", "--timeout", 1000)
            self.assertEqual(rc, TIMED_OUT, f"the live program looked gone: {err}")
            rc, out, err = program.ctl_run("window")
            self.assertEqual(rc, OK, err)
            self.assertNotEqual(int(out, 16), 0)
        finally:
            stop.set()
            squatter.join(timeout=15)
        program.ctl("close")
        self.assertEndsByItself(program)


class Stopped(ProgramTest):
    def test_a_stopped_program_is_not_answering_never_gone(self):
        program = self.run_program(NO_TIMER).wait_ready()
        os.kill(program.proc.pid, signal.SIGSTOP)
        try:
            rc, _, err = program.ctl_run("wait", "--gone", "--timeout", 2000)
            self.assertEqual(rc, TIMED_OUT, err)
            rc, _, err = program.ctl_run("window")
            self.assertEqual(rc, FAILED, err)
            self.assertIn("not answering", err)
            # Found there but silent: running, not about to start; and within its timeout,
            # well before the seconds a look without one may wait.
            for args, code in ((("wait", "--timeout", 100), FAILED),
                               (("wait", "--gone", "--timeout", 100), TIMED_OUT)):
                asked = time.monotonic()
                rc, _, err = program.ctl_run(*args)
                self.assertEqual(rc, code, err)
                self.assertLess(time.monotonic() - asked, 1.5, args)
            self.assertIn("not answering", program.ctl_run("wait", "--timeout", 100)[2])
        finally:
            os.kill(program.proc.pid, signal.SIGCONT)
        self.assertNotEqual(program.splash_window(), 0)
        program.ctl("close")
        self.assertEndsByItself(program)


class Signals(ProgramTest):
    def test_termination_signals_end_it_at_once_and_remove_the_socket(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(sig.name):
                program = self.run_program(NO_TIMER).wait_ready()
                endpoints = program.env["SPLASHWND_ENDPOINT_DIR"]
                self.assertTrue(os.listdir(endpoints), "no socket while it runs")
                sent = time.monotonic()
                program.proc.send_signal(sig)
                code = program.wait_end(timeout=5.0)
                took = time.monotonic() - sent
                self.assertEqual(code, -sig, program.describe())
                # About 100 ms, with slack for a busy machine.
                self.assertLess(took, 0.1 + 0.5)
                self.assertEqual(os.listdir(endpoints), [])
                program.stop()


if __name__ == "__main__":
    unittest.main()
