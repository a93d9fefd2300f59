# Reads one message (its bytes on standard input) with Python's own email
# package, the standard reader the tests hold our messages against, and prints
# what it makes of them as one JSON object. Run with Debian's /usr/bin/python3.
import email
import json
import sys
from email import policy

msg = email.message_from_bytes(sys.stdin.buffer.read(), policy=policy.default)


def mailboxes(name):
    value = msg[name]
    if value is None:
        return None
    return [{"name": a.display_name, "address": a.addr_spec} for a in value.addresses]


date = msg["date"]
when = date.datetime if date is not None else None
defects = [type(d).__name__ for d in msg.defects]
for name, value in msg.items():
    defects += [name + ": " + type(d).__name__ for d in getattr(value, "defects", ())]

json.dump(
    {
        "subject": None if msg["subject"] is None else str(msg["subject"]),
        "from": mailboxes("from"),
        "to": mailboxes("to"),
        "cc": mailboxes("cc"),
        "date_epoch": None if when is None else int(when.timestamp()),
        "date_offset_minutes": None
        if when is None or when.utcoffset() is None
        else int(when.utcoffset().total_seconds() // 60),
        "message_id": None if msg["message-id"] is None else str(msg["message-id"]),
        "content_type": msg.get_content_type(),
        "charset": msg.get_content_charset(),
        "transfer_encoding": msg.get("content-transfer-encoding"),
        "body": msg.get_content(),
        "defects": defects,
    },
    sys.stdout,
)
