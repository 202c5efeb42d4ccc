# Each 'messages' lists the boxes shown since the one before it.
messages
click Measure
messages
messages
click Measure
click Measure
messages
