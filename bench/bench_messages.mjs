// Stored messages for the page benchmarks: eight paragraphs each, the dates an hour
// apart going back from the page's reference day, the four categories in turn.
const paragraph =
  "Thanks for the update on the quarterly review. I went through the attached figures and the " +
  "timeline looks workable, although the integration milestone may need another week. ";

export function benchMessage(i) {
  const text = Array.from({ length: 8 }, () => paragraph).join("\n\n");
  return {
    id: "imap-acc-kestle-owner-" + i,
    accountId: "acc-kestle-owner",
    accountName: "Work",
    accountColor: "#F97316",
    from: { name: "Sender " + (i % 97), email: "sender" + (i % 97) + "@example.org" },
    to: ["rowan@kestleworks.com"],
    subject: "Project thread number " + i,
    preview: text.slice(0, 140),
    bodyHtml: "<div>" + text.split("\n\n").map((p) => "<p>" + p + "</p>").join("") + "</div>",
    bodyText: text,
    date: new Date(Date.UTC(2026, 9, 14) - i * 3_600_000).toISOString(),
    isRead: i % 3 === 0,
    isStarred: false,
    isFlagged: false,
    category: ["primary", "updates", "social", "promotions"][i % 4],
    folder: "inbox",
    tags: [],
    hasAttachments: i % 5 === 0,
  };
}

/** A workspace document holding `count` such messages. */
export const benchWorkspace = (count) =>
  JSON.stringify({ emails: Array.from({ length: count }, (_, i) => benchMessage(i)) });
