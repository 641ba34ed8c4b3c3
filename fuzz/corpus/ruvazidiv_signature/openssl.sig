{
  "signature": "6gus1P/JSIFHiNzRnwvCWOyiQSo1TZicEAjFmfXRIocHb5HgivNVLsKf8Xg8dkRJ2huTb6LjGLbSQ2ZNsGDzCQ==",
  "claims": {
    "vendor": "Acme",
    "note": {"signed with": ["openssl", "pkeyutl", "-rawin"]},
    "version": 3,
    "platform": "linux-x64",
    "module": "native\/Acme\/Delay",
    "sha256": "27058318ba5d5b674cb92b78489e1f8e8e002a1e4f37012010cb82d78bc9d932",
    "source_hash": "5250916ed3b6d443",
    "abi": 1
  },
  "key": "module-0penss1a"
}
