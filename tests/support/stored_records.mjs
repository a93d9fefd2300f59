// Records as the page stores them in workspace.json, for journeys that start the
// program on a stored workspace: every field of its type, to be overridden.
export const storedMessage = (id, over = {}) => ({
  id,
  accountId: "acc-1",
  accountName: "Work",
  accountColor: "#0EA5E9",
  from: { name: `Sender ${id}`, email: `${id}@example.org` },
  to: ["me@example.org"],
  subject: `Subject ${id}`,
  preview: "Preview",
  bodyHtml: "<p>Body</p>",
  bodyText: "Body",
  date: "2026-10-14T09:00:00Z",
  isRead: false,
  isStarred: false,
  isFlagged: false,
  category: "primary",
  folder: "inbox",
  tags: [],
  hasAttachments: false,
  ...over,
});

// A message from Ada to the seed account "Kestleworks Info", with no HTML.
export const messageToSeedAccount = (id, subject, bodyText, over = {}) =>
  storedMessage(id, {
    accountId: "acc-kestle-info",
    accountName: "Kestleworks Info",
    accountColor: "#f97316",
    from: { name: "Ada Sender", email: "ada@example.org" },
    to: ["info@kestleworks.com"],
    subject,
    preview: bodyText.slice(0, 80),
    bodyHtml: "",
    bodyText,
    ...over,
  });
