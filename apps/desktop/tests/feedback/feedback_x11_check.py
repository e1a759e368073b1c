#!/usr/bin/python3
"""The feedback window on a real X server (run under xvfb-run).

Usage: feedback_x11_check.py DEMO SHOTS

The window opens with "send" inactive; text typed into the message makes it active; with the
server set to refuse, ctrl+Return sends and the window shows "Too many attempts. Wait a few
minutes and try again.", which one more typed character removes; "send" then reaches the server
with the trimmed text, the version and the operating system, and the window shows "Feedback
sent"; "finish" closes it. Each of these screens is saved to SHOTS as a PNG. Prints every failed
check and exits 1 on any.
"""
import json
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # the shared module is imported from the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))
from x11_check import DEADLINE, LineProgram, centre, check, click, failures, run, wait_for  # noqa

RATE_LIMITED = "Too many attempts. Wait a few minutes and try again."


def main():
    demo, shots = sys.argv[1], sys.argv[2]
    os.makedirs(shots, exist_ok=True)
    window = LineProgram([demo], answers=True)
    check(window.expect("ready", 4 * DEADLINE) == "ready", "the feedback window opens")

    def words(name):
        return (window.ask("element " + name) or "").split()

    def enabled(name):
        answer = words(name)
        return len(answer) == 8 and answer[6] == "enabled"

    def state():
        return (window.ask("state") or "").split(" ", 1)[-1]

    def shot(name):
        path = os.path.join(shots, name)
        answer = window.ask("shot " + path) or ""
        check(answer.startswith("shot " + path + " ") and not answer.endswith("failed"),
              f"{path} is saved")

    check(wait_for(lambda: len(words("send")) == 8, "the send button shows"), "send shows")
    check(not enabled("send"), "send is inactive without text")
    check(words("message")[7:] == ["focused"], "the message input has the focus")
    shot("feedback-empty.png")

    window.ask("refuse")
    box = window.element("message")
    if box is not None:
        click(*centre(box))
    run("xdotool", "type", "--delay", "20", "  hello")
    check(wait_for(lambda: enabled("send"), "send becomes active"), "typed text makes send active")
    run("xdotool", "key", "ctrl+Return")
    check(wait_for(lambda: state() == "failed", "the refusal"), "the refusal is shown")
    check(window.text("failure") == RATE_LIMITED, "the rate limit's text")
    check(window.text("message") == "  hello", "ctrl+Return typed no line break")
    shot("feedback-rate-limited.png")

    run("xdotool", "type", "--delay", "20", "!")
    check(wait_for(lambda: window.element("failure") is None, "the failure goes"),
          "typing removes the failure")
    check(state() == "editing", "typing returns to editing")
    box = window.element("send")
    if box is not None:
        click(*centre(box))
    check(wait_for(lambda: state() == "sent", "the thanks"), "the feedback is sent")
    check(window.text("title") == "Feedback sent", "the window says Feedback sent")
    stored = (window.ask("stored") or "stored none").split(" ", 1)[1]
    sent = json.loads(stored) if stored != "none" else {}
    check(sent.get("description") == "hello!", f"the trimmed text reaches the server: {sent}")
    check(sent.get("appVersion") == "0.9.0", "the version reaches the server")
    os_text = sent.get("os", "")
    check(os_text.startswith("linux ") and os_text.endswith(" (x86_64)"),
          f"the operating system reaches the server: {os_text!r}")
    shot("feedback-sent.png")

    box = window.element("finish")
    if box is not None:
        click(*centre(box))
    check(wait_for(lambda: state() == "closed", "the window closes"), "finish closes the window")

    # The end of its input ends the demo's event loop; it is ended by force only after that.
    window.process.stdin.close()
    try:
        status = window.process.wait(timeout=DEADLINE)
    except subprocess.TimeoutExpired:
        status = window.close()
    check(status == 0, "the demo ends cleanly")
    for failure in failures:
        print("FAILED:", failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
