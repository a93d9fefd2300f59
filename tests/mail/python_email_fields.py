"""Prints, as one JSON object keyed by file name, what Python's own email
package (policy=default) reads from each .eml file in the folder given:
subject, sender name and address, To and Cc addresses, and the preferred
body (plain text, else HTML) with its type; no body when it finds no text
part. An independent reader for the message parser's differential test.

Where the parser reads a message otherwise by design, this reader says so
here and reads it the parser's way:
- charset labels are read as mail programs read them (the WHATWG Encoding
  Standard) where Python reads them by the letter: iso-8859-1 as
  windows-1252, the Korean labels as CP949, gb2312 as GBK (GB 18030);
- a label Python has no codec for (UCS-4) is read as lossy UTF-8, as the
  parser reads a label it cannot read;
- an encoded word where an address stands is not decoded (RFC 2047 section
  5): Python decodes it, so such addresses are taken as written."""
import email
import email.policy
import email.utils
import json
import pathlib
import sys

AS_MAIL_PROGRAMS_READ = {
    "iso-8859-1": "cp1252",
    "latin1": "cp1252",
    "ks_c_5601-1987": "cp949",
    "euc-kr": "cp949",
    "gb2312": "gb18030",
}


def text(value):
    # Raw 8-bit header bytes come back as surrogate escapes: read them as
    # lossy UTF-8, as the parser does.
    return str(value).encode("utf-8", "surrogateescape").decode("utf-8", "replace")


def raw_value(message, name):
    for key, value in message.raw_items():
        if key.lower() == name:
            return value
    return None


def addresses(message, name):
    header = message[name]
    if header is None:
        return []
    raw = raw_value(message, name)
    as_written = [a for _, a in email.utils.getaddresses([raw]) if a]
    if any("=?" in a for a in as_written):
        return [text(a) for a in as_written]
    return [text(a.addr_spec) for a in header.addresses]


def body_text(part):
    charset = (part.get_content_charset() or "").lower()
    if charset in AS_MAIL_PROGRAMS_READ:
        return part.get_payload(decode=True).decode(AS_MAIL_PROGRAMS_READ[charset], "replace")
    try:
        return part.get_content()
    except LookupError:
        return part.get_payload(decode=True).decode("utf-8", "replace")


def fields(raw):
    message = email.message_from_bytes(raw, policy=email.policy.default)
    out = {"subject": text(message["subject"] or "")}
    sender = message["from"]
    if sender is not None and sender.addresses:
        out["from_name"] = text(sender.addresses[0].display_name)
        out["from_address"] = addresses(message, "from")[0]
    out["to"] = addresses(message, "to")
    out["cc"] = addresses(message, "cc")
    body = message.get_body(preferencelist=("plain", "html"))
    if body is not None:
        out["body_type"] = body.get_content_subtype()
        out["body"] = text(body_text(body))
    return out


def main():
    folder = pathlib.Path(sys.argv[1])
    result = {}
    for path in sorted(folder.glob("*.eml")):
        result[path.stem] = fields(path.read_bytes())
    json.dump(result, sys.stdout, ensure_ascii=False)


main()
