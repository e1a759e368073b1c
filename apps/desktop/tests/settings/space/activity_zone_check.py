"""The Activity tab's day cards in a zone fourteen hours ahead of UTC, where a local day begins
on the day before in UTC: the settings demo runs offscreen under TZ=Pacific/Kiritimati, and GNU
date in the same zone gives the dates and times the cards must read.

    activity_zone_check.py SETTINGS_DEMO
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "x11"))
from x11_check import DEADLINE, LineProgram, check, failures, poll  # noqa: E402

ZONE = "Pacific/Kiritimati"


def gnu_date(*args, zone=ZONE):
    return subprocess.run(["date", *args], env={"TZ": zone, "LC_ALL": "C"}, stdout=subprocess.PIPE,
                          text=True, check=True).stdout.strip()


def events_and_cards():
    """The events' times as the server would write them, newest first, and the cards' titles and
    times that GNU date expects for them."""
    today = gnu_date("+%F")
    year = today[:4]
    yesterday = gnu_date("-d", f"{today} -1 day", "+%F")
    earlier = gnu_date("-d", f"{today} -4 day", "+%F")
    # (local date and time, the zone the server writes the time in)
    moments = [(f"{today} 00:30", "UTC"), (f"{yesterday} 23:50", "UTC"),
               (f"{earlier} 12:00", "Etc/GMT+5")]
    times, cards = [], []
    for local, written_in in moments:
        epoch = gnu_date("-d", local, "+%s")
        times.append(gnu_date("-d", "@" + epoch, "+%Y-%m-%dT%H:%M:%S%:z", zone=written_in))
        date = gnu_date("-d", "@" + epoch, "+%F")
        title = ("Today" if date == today else "Yesterday" if date == yesterday else
                 gnu_date("-d", "@" + epoch, "+%B %-d" if date[:4] == year else "+%B %-d, %Y"))
        cards.append((title, gnu_date("-d", "@" + epoch, "+%H:%M")))
    return today, times, cards


def main(demo):
    with tempfile.TemporaryDirectory(prefix="activity-zone-") as folder:
        env = dict(os.environ, TZ=ZONE, QT_QPA_PLATFORM="offscreen", LC_ALL="C.UTF-8",
                   VORLAMEN_APP_DATA_DIR=folder, XDG_CONFIG_HOME=os.path.join(folder, "config"))
        program = LineProgram([demo, "--page", "spaces"], env=env, answers=True)
        try:
            check(program.expect("ready") is not None, "the demo starts")
            # Around local midnight the expected dates can move while the page is made: once
            # more then, with the new day.
            for _ in range(2):
                today, times, cards = events_and_cards()
                check(program.ask("space-activity " + " ".join(times)) == "space-activity shown",
                      "the Activity tab shows")
                titles = [title for title, _ in cards]
                text = poll(lambda: (lambda t: t if t and all(x in t.split("|") for x in titles)
                                     else None)(program.text("activity-tab")), DEADLINE / 3)
                if gnu_date("+%F") == today:
                    break
            words = (text or "").split("|")
            check(text is not None, f"the cards read {titles}: {program.text('activity-tab')}")
            # The cards newest first, and each row's time in the same order.
            for name, column in (("titles", 0), ("times", 1)):
                at = [words.index(card[column]) if card[column] in words else -1
                      for card in cards]
                check(-1 not in at and at == sorted(at), f"the {name} of {cards}: {words}")
            check(len(set(titles)) == 3, f"three days: {titles}")
        finally:
            program.close()
    if failures:
        print(f"{len(failures)} check(s) failed", flush=True)
        return 1
    print("the activity's days follow the zone", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
