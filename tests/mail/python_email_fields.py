"""Prints, as one JSON object keyed by file name, what Python's own email
package (policy=default) reads from each .eml file in the folder given:
subject, sender name and address, To and Cc addresses, and the preferred
body (plain text, else HTML) with its type. An independent reader for the
message parser's differential test."""
import email
import email.policy
import json
import pathlib
import sys


def text(value):
    # Raw 8-bit header bytes come back as surrogate escapes: read them as
    # lossy UTF-8, as the parser does.
    return str(value).encode("utf-8", "surrogateescape").decode("utf-8", "replace")


def addresses(message, name):
    header = message[name]
    if header is None:
        return []
    return [text(a.addr_spec) for a in header.addresses]


def fields(raw):
    message = email.message_from_bytes(raw, policy=email.policy.default)
    out = {"subject": text(message["subject"] or "")}
    sender = message["from"]
    if sender is not None and sender.addresses:
        out["from_name"] = text(sender.addresses[0].display_name)
        out["from_address"] = text(sender.addresses[0].addr_spec)
    out["to"] = addresses(message, "to")
    out["cc"] = addresses(message, "cc")
    body = message.get_body(preferencelist=("plain", "html"))
    if body is not None:
        out["body_type"] = body.get_content_subtype()
        out["body"] = text(body.get_content())
    return out


def main():
    folder = pathlib.Path(sys.argv[1])
    result = {}
    for path in sorted(folder.glob("*.eml")):
        result[path.stem] = fields(path.read_bytes())
    json.dump(result, sys.stdout, ensure_ascii=False)


main()
