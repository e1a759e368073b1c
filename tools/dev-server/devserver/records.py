"""Answer records whose members have a declared order, and their array form.

A record is written as an object with every member in its declared order (null where it has no
value). With --test, a test may ask for the answers of a path prefix in the array form: each record
then becomes the array of its members' values, nested records too. Records that only have the
object form (a person, a key grant) are plain dicts and stay objects.
"""

from .wire import answer

# Members in their declared order, the order of the array form.
OWNER = ("type", "id", "deleted")
OWNER_REF = ("type", "id")
ACCESS = ("granteeType", "granteeId", "permission", "itemKeyEpoch", "granteeKeyEpoch",
          "wrappedKey", "grantedBy", "signature")
ITEM = ("id", "owner", "version", "keyEpoch", "ciphertext", "authorId", "signature", "updatedAt",
        "deletedAt", "rekeyPending", "accessCount", "level", "access")
ITEM_RESPONSE = ("item",)
ENTRY = ("granteeType", "granteeId", "permission", "itemKeyEpoch", "granteeKeyEpoch",
         "wrappedKey", "grantedBy", "signature", "owner")
CIRCLE_KEY = ("id", "name", "keyEpoch", "publicKey", "publicKeySignature", "signedBy", "system",
              "members")
ACCESS_LIST = ("item", "entries", "people", "groups", "spaces")
VERSION = ("id", "kind", "version", "keyEpoch", "ciphertext", "authorId", "signedBy", "owner",
           "signature", "createdAt")
VERSIONS = ("versions",)
PERSON_RESPONSE = ("person",)
BACKUP_INVITATION = ("id", "itemId", "email", "signature", "sentAt", "agreedAt", "person",
                     "purpose")
BACKUP_INVITATION_RESPONSE = ("invitation",)
INVITATION_SPACE = ("id", "name", "keyEpoch", "publicKey")
INVITATION = ("id", "email", "role", "space", "invitedBy", "signature", "expiresAt")
INVITATIONS = ("invitations",)
RECORD = ("name", "version", "ciphertext")
RECORD_RESPONSE = ("record",)
RECORDS = ("records",)
BACKUP = ("invitations", "keeping")
SYNC = ("cursor", "more", "items", "removed", "records", "changed", "people", "recovery",
        "backup", "spaces", "groups", "everyone")
MANIFEST = ("cursor", "items", "records", "recovery", "backup", "spaces", "groups", "everyone")
MANIFEST_ITEM = ("id", "version", "deletedAt")
MANIFEST_RECORD = ("name", "version")


class Record(dict):
    """A record with its declared members, every one of them present."""

    def __init__(self, declared, /, **values):
        if not set(values) <= set(declared):
            raise TypeError(f"not members of the record: {sorted(set(values) - set(declared))}")
        super().__init__((member, values.get(member)) for member in declared)
        self.declared = declared


def array_form(value):
    """`value` with every Record, however deep, written as the array of its values."""
    if isinstance(value, Record):
        return [array_form(value[member]) for member in value.declared]
    if isinstance(value, dict):
        return {key: array_form(item) for key, item in value.items()}
    if isinstance(value, list):
        return [array_form(item) for item in value]
    return value


def record_answer(request, value, status=200):
    """The answer of `value`, in the array form when a test asked for it under this path."""
    traffic = request.app.get("traffic")
    if traffic is not None and traffic.wants_array_form(request.path):
        value = array_form(value)
    return answer(value, status=status)
