# The sandbox stand-in listens on fixed ports: one suite at a time.
list(APPEND suite_properties RESOURCE_LOCK sandbox)
