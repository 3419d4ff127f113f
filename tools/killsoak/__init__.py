"""The kill soak's parts; tools/kill-soak.py is its command line."""
