"""A local stand-in for the service's server; server.py is its entry point.

One module per area of the API (auth and account, devices, people, items, invitations), the
reading rules of request bodies in requests.py, the answer records in records.py, state in SQLite
in state.py, and the /_test/ controls apart (test_controls.py, traffic.py, seed_controls.py).
"""
