"""A local stand-in for the service's server; server.py is its entry point.

One module per area of the API (auth and account, devices), the reading rules of request
bodies in requests.py, state in SQLite in state.py, and the /_test/ controls apart.
"""
