// writer comes next
